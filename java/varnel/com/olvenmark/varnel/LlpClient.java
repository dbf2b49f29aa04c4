package com.olvenmark.varnel;

/**
 * An LLP client over sockmod2's client object: it connects to a server, sends HL7 messages
 * framed with its header and trailer blocks, and hands its events to one
 * {@link LlpClientListener}. The event methods below are what vrn_java calls; they pass each
 * event on to the listener set last, until release(), which returns only once the events
 * already in the listener on other threads have left it, as LlpServer's does (an override
 * of an event method is outside this there too). Each other method holds the handle open
 * for its call, as LlpServer's do: the client goes back as the last call in flight after
 * release() leaves, and what sockmod2 raises then that call raises, on its thread; with no
 * call in flight, release() raises it.
 */
public class LlpClient {
    static {
        System.loadLibrary("vrn_java");
    }

    private final ListenedHandle handle;
    private volatile LlpClientListener listener;

    public LlpClient() {
        handle = new ListenedHandle(VRNclientCreate(), "LlpClient") {
            @Override
            void giveBack(long client, long reference) {
                VRNclientRelease(client, reference);
            }
        };
    }

    /** The client's handle, 0 once released; the methods below hold it open for their calls. */
    public long handle() {
        return handle.value();
    }

    /** Sets the listener; the first call registers this object with the library. */
    public void setListener(LlpClientListener listener) {
        this.listener = listener;
        handle.listen(this::VRNclientAddListener);
    }

    /**
     * Ends the listener's events and gives Java's reference to the client back, once however
     * many threads call it: now, raising what sockmod2 raises then, or as the last call in flight
     * leaves (see the class's comment). Every call, not only the first, returns only once no
     * event is in the listener on another thread: from then on the listener hears nothing of
     * this client. It waits for the listener however long it takes, but not for an event on its
     * own thread (a listener that releases the client) nor, when it is itself called from the
     * listener, for an event whose listener is in release() too. Every call after it raises a
     * VarnelException.
     */
    public void release() {
        handle.release();
    }

    public String headerBlock() {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNclientGetHeaderBlock(in.handle());
        }
    }

    public void setHeaderBlock(String block) {
        try (OwnedHandle.Call in = handle.call()) {
            VRNclientSetHeaderBlock(in.handle(), block);
        }
    }

    public String trailerBlock() {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNclientGetTrailerBlock(in.handle());
        }
    }

    public void setTrailerBlock(String block) {
        try (OwnedHandle.Call in = handle.call()) {
            VRNclientSetTrailerBlock(in.handle(), block);
        }
    }

    public boolean isConnected() {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNclientGetIsConnected(in.handle());
        }
    }

    public void connect(String host, int port) {
        try (OwnedHandle.Call in = handle.call()) {
            VRNclientConnect(in.handle(), host, port);
        }
    }

    public void sendMessage(String message) {
        try (OwnedHandle.Call in = handle.call()) {
            VRNclientSendMessage(in.handle(), message);
        }
    }

    public void close() {
        try (OwnedHandle.Call in = handle.call()) {
            VRNclientClose(in.handle());
        }
    }

    public void hardClose() {
        try (OwnedHandle.Call in = handle.call()) {
            VRNclientHardClose(in.handle());
        }
    }

    /**
     * Runs the library's message loop on this thread until {@link #stopMessageLoop()}. The
     * loop is the library's, not this client's, and takes no handle: it holds nothing open,
     * so a release() while it runs gives the client back at once.
     */
    public void runMessageLoop() {
        handle.requireOpen();
        VRNclientRunMessageLoop(0);
    }

    public void stopMessageLoop() {
        try (OwnedHandle.Call in = handle.call()) {
            VRNclientStopMessageLoop(in.handle());
        }
    }

    public String makePrintable(String message, String newLine, int width) {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNclientMakePrintable(in.handle(), message, newLine, width);
        }
    }

    public void connected() {
        handle.deliver(listener, (l, a, b, n) -> l.connected(), null, null, 0);
    }

    public void closed() {
        handle.deliver(listener, (l, a, b, n) -> l.closed(), null, null, 0);
    }

    public void messageReceived(String message) {
        handle.deliver(listener, (l, a, b, n) -> l.messageReceived(a), message, null, 0);
    }

    public void dataIgnored(String data) {
        handle.deliver(listener, (l, a, b, n) -> l.dataIgnored(a), data, null, 0);
    }

    public void errorReceived(String text, int code) {
        handle.deliver(listener, (l, a, b, n) -> l.errorReceived(a, n), text, null, code);
    }

    public native long VRNclientCreate();
    public native void VRNclientAddRef(long h);
    public native long VRNclientAddListener(long h);
    public native void VRNclientRelease(long h, long a);
    public native String VRNclientGetHeaderBlock(long h);
    public native void VRNclientSetHeaderBlock(long h, String a);
    public native String VRNclientGetTrailerBlock(long h);
    public native void VRNclientSetTrailerBlock(long h, String a);
    public native boolean VRNclientGetIsConnected(long h);
    public native void VRNclientStopMessageLoop(long h);
    public native void VRNclientRunMessageLoop(long h);
    public native String VRNclientMakePrintable(long h, String a, String b, int c);
    public native void VRNclientConnect(long h, String a, int b);
    public native void VRNclientClose(long h);
    public native void VRNclientHardClose(long h);
    public native void VRNclientSendMessage(long h, String a);
}
