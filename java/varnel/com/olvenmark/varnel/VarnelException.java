package com.olvenmark.varnel;

import java.lang.ref.Cleaner;
import java.util.concurrent.ConcurrentHashMap;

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
 */
public class VarnelException extends RuntimeException {
    static {
        System.loadLibrary("vrn_java");
    }

    private static final long serialVersionUID = 1L;

    // One thread for every exception of the class. A cleaning action holds only the
    // handle's state, never the exception, or the exception could not become unreachable.
    private static final Cleaner CLEANER = Cleaner.create();
    // The natives take the handle as an argument; this object only carries their calls
    // for the actions and the constructor, which have no exception of their own to use.
    // It keeps no stack trace, which would hold the classes (and their loaders) of
    // whatever first used this class. It owns no handle, so its release native releases
    // whatever it is given.
    private static final VarnelException NATIVES = new VarnelException();
    // The use of an exception without an error handle: its handle is 0.
    private static final OwnedHandle NONE = OwnedHandle.borrowed(0, "VarnelException");
    // The exceptions' error references by handle, the one made last first, while they hold
    // it: a release native given an owned handle, through any exception, is that owner's
    // release, so that its cleaning action has nothing left to give back.
    private static final ConcurrentHashMap<Long, ErrorReference> OWNED = new ConcurrentHashMap<>();

    private final transient OwnedHandle error;
    private final transient Cleaner.Cleanable cleanable;

    public VarnelException(long handle) {
        super(describe(handle));
        this.error = handle != 0 ? new ErrorReference(handle) : null;
        this.cleanable = error != null ? CLEANER.register(this, error::close) : null;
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
        return new HandleUse(error != null ? error : NONE);
    }

    /**
     * Asked by vrn_java's release native before it releases anything: given a handle that an
     * exception holds (this one's first, else the one made last), that release is the
     * owner's release(), and the answer is true. Any other value (false) the native releases
     * as it stands, and so it does every value given to the natives' own carrier.
     */
    final boolean releaseOwn(long h) {
        if (this == NATIVES || h == 0) {
            return false;
        }
        if (error != null && error.owns(h) && error.close()) {
            return true;
        }
        for (;;) {
            ErrorReference[] open = new ErrorReference[1];
            OWNED.computeIfPresent(h, (key, latest) -> {
                for (ErrorReference owner = latest; owner != null; owner = owner.earlier) {
                    if (owner.value() != 0) {
                        open[0] = owner;
                        break;
                    }
                }
                return latest;
            });
            if (open[0] == null) {
                return false;
            }
            if (open[0].close()) {
                return true;
            }
            // Released by another road meanwhile: the next owner, if any.
        }
    }

    private static String describe(long handle) {
        if (handle == 0) {
            return null;
        }
        try {
            return NATIVES.VRNvarnelExceptionGetMessage(handle);
        } catch (VarnelException unreadable) {
            return null;
        }
    }

    private static final class ErrorReference extends OwnedHandle {
        // The owner of the same handle made before this one; read and written only inside
        // OWNED's computations for the handle.
        ErrorReference earlier;

        ErrorReference(long handle) {
            super(handle, "VarnelException");
            OWNED.compute(handle, (key, latest) -> {
                earlier = latest;
                return this;
            });
        }

        @Override
        void giveBack(long handle) {
            OWNED.computeIfPresent(handle, (key, latest) -> {
                if (latest == this) {
                    return earlier;
                }
                for (ErrorReference later = latest; later != null; later = later.earlier) {
                    if (later.earlier == this) {
                        later.earlier = earlier;
                        break;
                    }
                }
                return latest;
            });
            NATIVES.VRNvarnelExceptionRelease(handle);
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
