package com.olvenmark.varnel;

import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.lang.ref.Cleaner;

/**
 * The exception of the whole HL7 bridge. Made around an error handle (the (J)V
 * constructor) it owns that handle's one reference, which it gives back once: through
 * {@link #release()}, through a release native given its handle (the contract's way, which
 * is release() then, whichever exception's native it is), or once it is no longer
 * reachable, whichever comes first;
 * a native in flight on the handle through {@link #use()} keeps it until it has left. Its
 * message is the error's description, read when it is made. Made from a text it carries
 * only the text, and so does a deserialized copy: the handle stays with the original. The
 * natives read an error object's description and named parameters, count references on
 * it, and make a new one from a text; their texts are the JVM's own modified UTF-8,
 * unchanged.
 *
 * vrn_java makes these exceptions wherever a native fails, also at the very end of a
 * thread's stack or with the heap full, where the JVM may raise its own error at any
 * instruction of the making. So the making takes the handle on in its last step, one plain
 * store: a constructor that ends with an error of the JVM's leaves the handle with its
 * caller (vrn_java gives it back then), and every earlier step, and every step of the
 * bookkeeping shared by the class's exceptions, leaves that bookkeeping whole, so that an
 * error cut short in any of them stays without effect on later exceptions.
 */
public class VarnelException extends RuntimeException {
    static {
        try {
            shared();
        } catch (StackOverflowError | OutOfMemoryError notNow) {
            // Made by the first exception around a handle that has room for it: a class whose
            // initialisation failed could make no exception again.
        }
    }

    private static final long serialVersionUID = 1L;

    // What the class's exceptions share; made once, under the class's lock, by the first
    // that has room for it.
    private static volatile Shared shared;

    private final transient OwnedHandle error;
    private final transient Cleaner.Cleanable cleanable;

    public VarnelException(long handle) {
        super(describe(handle));
        if (handle == 0) {
            this.error = null;
            this.cleanable = null;
            return;
        }
        Shared common = shared();
        ErrorReference made = new ErrorReference(handle, common);
        // Registered before it is entered in the index: a constructor cut short after that
        // leaves its entry to its cleaning action, which finds it pending and removes it.
        this.cleanable = common.cleaner.register(this, made);
        common.owners.add(made);
        this.error = made;
        made.adopt();
    }

    public VarnelException(String message) {
        super(message);
        this.error = null;
        this.cleanable = null;
    }

    private VarnelException() {
        super(null, null, false, false);
        this.error = null;
        this.cleanable = null;
    }

    /**
     * Gives the error's reference back, once however many threads call it: now, or when the
     * last native in flight on it has left. handle() is 0 from then on.
     */
    public void release() {
        if (cleanable != null) {
            cleanable.clean();
        }
    }

    /** The error handle, 0 once released, and for an exception made from a text or deserialized. */
    public long handle() {
        return error != null ? error.value() : 0;
    }

    /**
     * The error's handle held open for the natives a block calls with it ({@link HandleUse}),
     * its handle 0 for an exception without one; a VarnelException once released.
     */
    public HandleUse use() {
        return new HandleUse(error != null ? error : OwnedHandle.borrowed(0, "VarnelException"));
    }

    /**
     * Asked by vrn_java's release native before it releases anything: given a handle that an
     * exception holds (this one's first, else the one made last), that release is the
     * owner's release(), and the answer is true. Any other value (false) the native releases
     * as it stands, and so it does every value given to the natives' own carrier.
     */
    final boolean releaseOwn(long h) {
        Shared common = shared;
        if (h == 0 || common == null || this == common.natives) {
            return false;
        }
        if (error != null && error.owns(h) && error.close()) {
            return true;
        }
        return common.owners.release(h);
    }

    private static String describe(long handle) {
        if (handle == 0) {
            return null;
        }
        try {
            return shared().natives.VRNvarnelExceptionGetMessage(handle);
        } catch (VarnelException unreadable) {
            return null;
        }
    }

    private static Shared shared() {
        Shared made = shared;
        if (made == null) {
            synchronized (VarnelException.class) {
                made = shared;
                if (made == null) {
                    made = new Shared();
                    shared = made;
                }
            }
        }
        return made;
    }

    /** What every exception of the class uses: its cleaner, the natives' carrier, the index. */
    private static final class Shared {
        // One thread for every exception of the class. A cleaning action holds only the
        // handle's state, never the exception, or the exception could not become unreachable.
        final Cleaner cleaner;
        // The natives take the handle as an argument; this object only carries their calls
        // for the actions and the constructor, which have no exception of their own to use.
        // It keeps no stack trace, which would hold the classes (and their loaders) of
        // whatever first used this class. It owns no handle, so its release native releases
        // whatever it is given.
        final VarnelException natives;
        final Owners owners;

        Shared() {
            System.loadLibrary("vrn_java");
            owners = new Owners();
            natives = new VarnelException();
            cleaner = Cleaner.create();
        }
    }

    /**
     * The exceptions' error references by handle while they hold it, the one made last
     * first: a release native given an owned handle, through any exception, is that owner's
     * release, so that its cleaning action has nothing left to give back. The references lie
     * in stripes by handle, each an immutable list; a change makes the stripe's new list
     * first and then puts it in place with one compare-and-set, so that a change cut short
     * anywhere leaves the stripe as it was. A reference's own state says whether it is still
     * held, and the lookup passes over those that are not: one whose removal was cut short
     * stays in its list, without effect, until a later removal drops it.
     */
    private static final class Owners {
        private static final int STRIPES = 64;

        private final Entry[] stripes = new Entry[STRIPES];
        private final VarHandle stripe = MethodHandles.arrayElementVarHandle(Entry[].class);

        private static final class Entry {
            final ErrorReference owner;
            final Entry next;

            Entry(ErrorReference owner, Entry next) {
                this.owner = owner;
                this.next = next;
            }
        }

        private static int stripeOf(long handle) {
            long mixed = handle * 0x9E3779B97F4A7C15L;
            return (int) (mixed >>> 58);
        }

        void add(ErrorReference owner) {
            int i = stripeOf(owner.handle);
            for (;;) {
                Entry was = (Entry) stripe.getVolatile(stripes, i);
                if (stripe.compareAndSet(stripes, i, was, new Entry(owner, was))) {
                    return;
                }
            }
        }

        /** Drops owner from its stripe, and with it those made after it that are no longer held. */
        void remove(ErrorReference owner) {
            int i = stripeOf(owner.handle);
            for (;;) {
                Entry was = (Entry) stripe.getVolatile(stripes, i);
                Entry kept = without(was, owner);
                if (kept == was || stripe.compareAndSet(stripes, i, was, kept)) {
                    return;
                }
            }
        }

        /** Closes the newest reference that holds h: true when there was one. */
        boolean release(long h) {
            for (Entry e = (Entry) stripe.getVolatile(stripes, stripeOf(h)); e != null; e = e.next) {
                if (e.owner.handle == h && e.owner.close()) {
                    return true;
                }
            }
            return false;
        }

        /**
         * The list without owner: the entries before it made anew, less those no longer
         * held, and the rest of the list shared; list itself when owner is not in it.
         */
        private static Entry without(Entry list, ErrorReference owner) {
            int before = 0;
            Entry at = list;
            while (at != null && at.owner != owner) {
                at = at.next;
                ++before;
            }
            if (at == null) {
                return list;
            }
            ErrorReference[] kept = new ErrorReference[before];
            int n = 0;
            for (Entry e = list; e != at; e = e.next) {
                if (e.owner.pending() || e.owner.value() != 0) {
                    kept[n++] = e.owner;
                }
            }
            Entry made = at.next;
            while (n > 0) {
                made = new Entry(kept[--n], made);
            }
            return made;
        }
    }

    /**
     * An exception's error reference. Pending until its exception's constructor has ended;
     * its cleaning action then gives it back, while for a constructor cut short it only
     * removes it from the index, the handle being its caller's.
     */
    private static final class ErrorReference extends OwnedHandle implements Runnable {
        final long handle;
        private final Shared common;

        ErrorReference(long handle, Shared common) {
            super(handle, "VarnelException", true);
            this.handle = handle;
            this.common = common;
        }

        @Override
        public void run() {
            if (pending()) {
                common.owners.remove(this);
            } else {
                close();
            }
        }

        @Override
        void giveBack(long handle) {
            try {
                common.natives.VRNvarnelExceptionRelease(handle);
            } finally {
                common.owners.remove(this);
            }
        }
    }

    public native void VRNvarnelExceptionRelease(long h);
    public native void VRNvarnelExceptionAddRef(long h);
    public native String VRNvarnelExceptionGetMessage(long h);
    public native long VRNvarnelExceptionCreate(String message);
    public native String VRNvarnelExceptionGetParameter(long h, String key);
    public native int VRNvarnelExceptionGetCountOfParameter(long h);
    public native String VRNvarnelExceptionGetKey(long h, int index);
}
