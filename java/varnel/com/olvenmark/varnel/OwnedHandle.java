package com.olvenmark.varnel;

import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;

/**
 * A handle of vrn_core or sockmod2 that one object of this package owns, with the count of
 * the calls in flight beside it, as java.nio's channels keep theirs. A call enters before it
 * hands the handle to a native and leaves after; close() marks the handle closed, and it is
 * given back once, by whoever is last out: close() itself when no call is in flight, or the
 * last call in flight as it leaves. Either raises what the library raises as it takes the
 * handle back; nothing drops it. A call that enters once it is closed raises a
 * VarnelException and hands nothing on.
 *
 * Each step (entering, leaving, closing) is one compare-and-set of the state from the value
 * it read to the value it has worked out, so that an error the JVM raises inside a step
 * (out of stack, out of memory) leaves the state as it was or as the step made it, never
 * half-way; no lock, no allocation. Between steps nothing is undone: a call whose leaving
 * the JVM cuts short (its stack ending at the call of leave()) stays counted, so that the
 * handle is never given back, and every other use of the object goes on as before.
 */
abstract class OwnedHandle {
    // The state: the calls in flight, counted in steps of CALL, above two flags.
    private static final long CLOSED = 1;
    // Not yet owned (a VarnelException being made): closed to every call, given back by none.
    private static final long PENDING = 2;
    private static final long CALL = 4;
    private static final VarHandle STATE = field(MethodHandles.lookup(), "state", long.class);

    /** The field of the looking-up class for atomic access, which every class here has. */
    static VarHandle field(MethodHandles.Lookup lookup, String name, Class<?> type) {
        try {
            return lookup.findVarHandle(lookup.lookupClass(), name, type);
        } catch (ReflectiveOperationException impossible) {
            throw new ExceptionInInitializerError(impossible);
        }
    }

    private final long handle;
    private final String owner;
    private volatile long state; // changed through STATE, but for adopt()
    private final Call call = new Call();

    /** owner names the class in the text a call after close() raises. */
    OwnedHandle(long handle, String owner) {
        this(handle, owner, false);
    }

    /** pending: owned only from {@link #adopt()} on; until then closed, and given back by nobody. */
    OwnedHandle(long handle, String owner, boolean pending) {
        this.handle = handle;
        this.owner = owner;
        this.state = pending ? CLOSED | PENDING : 0;
    }

    /** A handle its library owns, which nothing here gives back: close() only ends its use. */
    static OwnedHandle borrowed(long handle, String owner) {
        return new Borrowed(handle, owner);
    }

    private static final class Borrowed extends OwnedHandle {
        Borrowed(long handle, String owner) {
            super(handle, owner);
        }

        @Override
        void giveBack(long handle) {
        }
    }

    /** Gives the handle back to its library; called once, with no call in flight. */
    abstract void giveBack(long handle);

    /**
     * Takes a pending handle on: the one step after which it is owned here. A plain store,
     * which the JVM cannot cut short; nothing else writes a pending state.
     */
    final void adopt() {
        state = 0;
    }

    /** Whether the handle is still pending: never adopted. */
    final boolean pending() {
        return (state & PENDING) != 0;
    }

    /** The handle, 0 once closed. */
    final long value() {
        return (state & CLOSED) != 0 ? 0 : handle;
    }

    /** Whether this is the handle it owns or owned. */
    final boolean owns(long value) {
        return value != 0 && value == handle;
    }

    /** The handle for one call, which then leaves; a VarnelException once closed. */
    final long enter() {
        for (;;) {
            long was = state;
            if ((was & CLOSED) != 0) {
                throw new VarnelException(owner.concat(" used after its release()"));
            }
            if (STATE.compareAndSet(this, was, was + CALL)) {
                return handle;
            }
        }
    }

    /** Raises what enter() raises once closed, and what the release raises should this give the handle back. */
    final void requireOpen() {
        enter();
        leave();
    }

    /**
     * The end of a call. The last call out of a closed handle gives it back, and raises what
     * the library raises then.
     */
    final void leave() {
        for (;;) {
            long was = state;
            boolean lastOut = was == CLOSED + CALL;
            if (STATE.compareAndSet(this, was, lastOut ? CLOSED : was - CALL)) {
                if (lastOut) {
                    giveBack(handle);
                }
                return;
            }
        }
    }

    /**
     * One call's road in a try-with-resources block, entered by {@link #call()} and left by
     * its close(), so that what the release raises as the call leaves joins what the call
     * raised, as suppressed. One object, which holds nothing of its own, serves every call.
     */
    final class Call implements AutoCloseable {
        /** The handle, for the natives of the block. */
        long handle() {
            return handle;
        }

        @Override
        public void close() {
            leave();
        }
    }

    /** Enters, as enter() does, for a try-with-resources block. */
    final Call call() {
        enter();
        return call;
    }

    /**
     * Marks the handle closed, once however many threads call it: true for the one that did.
     * With no call in flight it gives the handle back now, raising what the library raised.
     */
    final boolean close() {
        for (;;) {
            long was = state;
            if ((was & CLOSED) != 0) {
                return false;
            }
            // A call entering from now on finds it closed; the last one out gives it back.
            if (STATE.compareAndSet(this, was, was | CLOSED)) {
                if (was == 0) {
                    giveBack(handle);
                }
                return true;
            }
        }
    }
}
