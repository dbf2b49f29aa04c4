package com.olvenmark.varnel;

import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.util.function.LongUnaryOperator;

/**
 * The handle of an object that registers itself as its library's listener (Engine,
 * LlpServer, LlpClient), with the listener reference that its release native gives back
 * together with the handle, and the events in flight to the object's listener.
 * Registration and the release take the reference under this object's lock; the release
 * native runs outside it.
 *
 * An event reaches the listener through {@link #deliver}: it takes a slot, a cell that
 * holds its thread, before it calls the listener and empties it after; it goes on only
 * while the handle is open, which it reads once its slot is taken. {@link #awaitEvents()},
 * called once the handle is closed, returns when no slot is held by another thread: an
 * event either saw the handle closed, or holds its slot for the waiter to see (both steps
 * are volatile, in that order on each side). The slots come in blocks of eight, starting
 * with one; another is added only while more events than ever before are in flight at
 * once, so that the event's road makes no allocation but then and takes no lock: a
 * compare-and-set, a volatile write and a few volatile reads, and the lock only to wake a
 * waiter, when there is one.
 */
abstract class ListenedHandle extends OwnedHandle {
    private static final int SLOTS = 8;
    // How often a waiter looks again unwoken: a thread that ended inside an event wakes nobody.
    private static final long POLL_MILLISECONDS = 50;
    private static final VarHandle SLOT = MethodHandles.arrayElementVarHandle(Object[].class);

    private long listener; // under this object's lock
    // The first block of slots; also the lock and the monitor of the waiters.
    private final Slots inside = new Slots();
    private volatile int waiting; // the threads in awaitEvents(), changed under inside's lock

    /** A block of slots, each empty, an event's Thread or a Releasing; blocks are chained and never dropped. */
    private static final class Slots {
        static final VarHandle NEXT = field(MethodHandles.lookup(), "next", Slots.class);
        final Object[] slot = new Object[SLOTS];
        volatile Slots next; // set once, through NEXT
    }

    /** The slots of an event whose listener is in awaitEvents() on its own thread. */
    private static final class Releasing {
        final Thread thread;

        Releasing(Thread thread) {
            this.thread = thread;
        }
    }

    ListenedHandle(long handle, String owner) {
        super(handle, owner);
    }

    /** Gives the handle back with the listener reference, 0 for none; once, with no call in flight. */
    abstract void giveBack(long handle, long listener);

    /** Registers the object once: add is given the handle while no listener is registered. */
    final void listen(LongUnaryOperator add) {
        try (Call in = call()) {
            synchronized (this) {
                if (listener == 0) {
                    listener = add.applyAsLong(in.handle());
                }
            }
        }
    }

    @Override
    final void giveBack(long handle) {
        long reference;
        synchronized (this) {
            reference = listener;
            listener = 0;
        }
        giveBack(handle, reference);
    }

    /** What an event does with the listener: calls its method with the event's arguments. */
    interface Event<L, A, B> {
        void reach(L listener, A first, B second, int code);
    }

    /**
     * Passes one event on to the listener (null: none) while the handle is open, holding a
     * slot meanwhile. event is a lambda that captures nothing, which the JVM makes once, so
     * that the road allocates nothing.
     */
    final <L, A, B> void deliver(L listener, Event<L, A, B> event, A first, B second, int code) {
        int slot = listener != null ? hear() : -1;
        if (slot >= 0) {
            try {
                event.reach(listener, first, second, code);
            } finally {
                heard(slot);
            }
        }
    }

    /**
     * The start of an event: the slot it holds until {@link #heard(int)}, or -1 once the
     * handle is closed, when the event goes no further and calls nothing.
     */
    private int hear() {
        if (value() == 0) {
            return -1;
        }
        Thread self = Thread.currentThread();
        int start = (int) self.getId();
        Slots block = inside;
        for (int base = 0;; base += SLOTS) {
            for (int i = 0; i < SLOTS; ++i) {
                int at = (start + i) & (SLOTS - 1);
                if (SLOT.getVolatile(block.slot, at) == null && SLOT.compareAndSet(block.slot, at, null, self)) {
                    if (value() == 0) {
                        heard(base + at);
                        return -1;
                    }
                    return base + at;
                }
            }
            Slots next = block.next;
            if (next == null) {
                Slots.NEXT.compareAndSet(block, null, new Slots());
                next = block.next;
            }
            block = next;
        }
    }

    /** The end of an event that hear() let through: empties its slot and wakes the waiters, if any. */
    private void heard(int slot) {
        Slots block = inside;
        for (; slot >= SLOTS; slot -= SLOTS) {
            block = block.next;
        }
        SLOT.setVolatile(block.slot, slot, null);
        if (waiting != 0) {
            synchronized (inside) {
                inside.notifyAll();
            }
        }
    }

    /**
     * The object's release(): closes the handle, raising what close() raises, and then, also
     * when that raised, waits for the events in flight as {@link #awaitEvents()} does.
     */
    final void release() {
        try {
            close();
        } finally {
            awaitEvents();
        }
    }

    /**
     * Waits, once the handle is closed, until every event that hear() let through on another
     * thread has left, however long it takes; an interrupt is kept for after. The events of
     * this thread (a listener that calls this) are not waited for, nor, when there are any,
     * the events of other threads whose listeners are waiting here too: each such listener
     * would wait for the other; nor an event whose thread has ended (an error of the JVM may
     * have cut its end short), which it looks for every POLL_MILLISECONDS. Nothing else ends
     * the wait.
     */
    private void awaitEvents() {
        Thread self = Thread.currentThread();
        boolean interrupted = false;
        synchronized (inside) {
            boolean inEvent = markOwn(self);
            if (inEvent) {
                inside.notifyAll(); // a waiter inside an event may wait for this one no longer
            }
            ++waiting;
            try {
                while (othersInside(self, inEvent)) {
                    try {
                        inside.wait(POLL_MILLISECONDS);
                    } catch (InterruptedException kept) {
                        interrupted = true;
                    }
                }
            } finally {
                --waiting;
            }
        }
        if (interrupted) {
            self.interrupt();
        }
    }

    /** Marks this thread's slots as a listener's that waits; true when it holds any. */
    private boolean markOwn(Thread self) {
        Releasing mark = null;
        boolean any = false;
        for (Slots block = inside; block != null; block = block.next) {
            for (int at = 0; at < SLOTS; ++at) {
                Object held = SLOT.getVolatile(block.slot, at);
                if (held == self) {
                    if (mark == null) {
                        mark = new Releasing(self);
                    }
                    // Only this thread empties its slot, and it is here.
                    SLOT.setVolatile(block.slot, at, mark);
                    any = true;
                } else if (held instanceof Releasing && ((Releasing) held).thread == self) {
                    any = true;
                }
            }
        }
        return any;
    }

    /** Whether a slot is held by an event this thread waits for. */
    private boolean othersInside(Thread self, boolean inEvent) {
        for (Slots block = inside; block != null; block = block.next) {
            for (int at = 0; at < SLOTS; ++at) {
                Object held = SLOT.getVolatile(block.slot, at);
                if (held == null || held == self) {
                    continue;
                }
                boolean releasing = held instanceof Releasing;
                Thread thread = releasing ? ((Releasing) held).thread : (Thread) held;
                // A thread that has ended left its event, whatever cut it short.
                if ((releasing && (inEvent || thread == self)) || !thread.isAlive()) {
                    continue;
                }
                return true;
            }
        }
        return false;
    }
}
