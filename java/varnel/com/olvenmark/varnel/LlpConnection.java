package com.olvenmark.varnel;

/**
 * One LLP connection that an {@link LlpServer} accepted. An object handed to a listener or
 * returned by {@link LlpServer#connection(int)} wraps a handle that sockmod2 owns and holds
 * no reference of its own; only an object made by {@link #LlpConnection()} owns one, which
 * its methods hold open for their calls, as LlpServer's do: a release() during a call gives
 * it back as the last call in flight leaves, and what sockmod2 raises then that call
 * raises, on its thread; with no call in flight, release() raises it itself.
 */
public class LlpConnection {
    static {
        System.loadLibrary("vrn_java");
    }

    private final OwnedHandle handle;
    private final boolean owned;

    public LlpConnection() {
        handle = new OwnedHandle(VRNconnectionCreate(), "LlpConnection") {
            @Override
            void giveBack(long connection) {
                VRNconnectionRelease(connection);
            }
        };
        owned = true;
    }

    /** Wraps a connection handle as it stands, adding no reference. */
    public LlpConnection(long handle) {
        this.handle = OwnedHandle.borrowed(handle, "LlpConnection");
        owned = false;
    }

    /** The connection's handle, 0 once an owner's release() has given it back. */
    public long handle() {
        return handle.value();
    }

    public int id() {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNconnectionGetId(in.handle());
        }
    }

    public String remoteHostName() {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNconnectionGetRemoteHostName(in.handle());
        }
    }

    public int remoteIpAddress() {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNconnectionGetRemoteIpAddress(in.handle());
        }
    }

    public String remoteIpAddressAsString() {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNconnectionGetRemoteIpAddressAsString(in.handle());
        }
    }

    public void sendMessage(String message) {
        try (OwnedHandle.Call in = handle.call()) {
            VRNconnectionSendMessage(in.handle(), message);
        }
    }

    public void close() {
        try (OwnedHandle.Call in = handle.call()) {
            VRNconnectionClose(in.handle());
        }
    }

    public void hardClose() {
        try (OwnedHandle.Call in = handle.call()) {
            VRNconnectionHardClose(in.handle());
        }
    }

    /**
     * Gives back the reference of a connection this object made, once however many threads
     * call it: now, or when the last call in flight has left; every call after it raises a
     * VarnelException. A wrapper has no reference, and this does nothing.
     */
    public void release() {
        if (owned) {
            handle.close();
        }
    }

    public native long VRNconnectionCreate();
    public native void VRNconnectionAddRef(long h);
    public native void VRNconnectionRelease(long h);
    public native String VRNconnectionGetRemoteHostName(long h);
    public native int VRNconnectionGetId(long h);
    public native int VRNconnectionGetRemoteIpAddress(long h);
    public native String VRNconnectionGetRemoteIpAddressAsString(long h);
    public native void VRNconnectionSendMessage(long h, String a);
    public native void VRNconnectionClose(long h);
    public native void VRNconnectionHardClose(long h);
}
