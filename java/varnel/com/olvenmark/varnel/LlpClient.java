package com.olvenmark.varnel;

/**
 * An LLP client over sockmod2's client object: it connects to a server, sends HL7 messages
 * framed with its header and trailer blocks, and hands its events to one
 * {@link LlpClientListener}. The event methods below are what vrn_java calls; they pass
 * each event on to the listener set last, until release(). Each other method holds the handle open for its call, as LlpServer's do: the
 * client goes back as the last call in flight after release() leaves, and what sockmod2
 * raises then that call raises, on its thread; with no call in flight, release() raises it.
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
     * Ends the listener's events at once and gives Java's reference to the client back, once
     * however many threads call it: now, raising what sockmod2 raises then, or as the last
     * call in flight leaves (see the class's comment). No event that vrn_java hands on
     * once this has returned reaches the listener (one handed on before may still be on its
     * way). Every call after it raises a VarnelException.
     */
    public void release() {
        handle.close();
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

    /** The listener, while the client is not released: the event methods below pass nothing on after release(). */
    private LlpClientListener heard() {
        return handle.value() != 0 ? listener : null;
    }

    public void connected() {
        LlpClientListener current = heard();
        if (current != null) current.connected();
    }

    public void closed() {
        LlpClientListener current = heard();
        if (current != null) current.closed();
    }

    public void messageReceived(String message) {
        LlpClientListener current = heard();
        if (current != null) current.messageReceived(message);
    }

    public void dataIgnored(String data) {
        LlpClientListener current = heard();
        if (current != null) current.dataIgnored(data);
    }

    public void errorReceived(String text, int code) {
        LlpClientListener current = heard();
        if (current != null) current.errorReceived(text, code);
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
