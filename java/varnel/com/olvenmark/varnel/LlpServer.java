package com.olvenmark.varnel;

/**
 * An LLP server over sockmod2's listener: it frames HL7 messages with its header and
 * trailer blocks, listens on a port, accepts connections and hands their events to one
 * {@link LlpServerListener}. The event methods below are what vrn_java calls; they pass
 * each event on to the listener set last, until release(), which returns only once the
 * events already in the listener on other threads have left it, however long the listener
 * takes: a listener that never returns keeps release() waiting, and one that waits for the
 * thread in release() waits forever with it. A subclass's override of an event method is
 * called by vrn_java in its place, outside all this: release() neither stops nor waits for
 * it, and what it passes on to the method it overrides reaches the listener on the same
 * terms as an event. Each other method holds the handle open for its call: a release() on
 * another thread meanwhile gives the server back as the last call in flight leaves, and
 * what sockmod2 raises as it takes it back that call raises, on its thread (suppressed in
 * the call's own exception, should the call have raised one); with no call in flight,
 * release() gives it back and raises it itself. A call after release() raises a
 * VarnelException.
 */
public class LlpServer {
    static {
        System.loadLibrary("vrn_java");
    }

    private final ListenedHandle handle;
    private volatile LlpServerListener listener;

    public LlpServer() {
        handle = new ListenedHandle(VRNlistenerCreate(), "LlpServer") {
            @Override
            void giveBack(long server, long reference) {
                VRNlistenerRelease(server, reference);
            }
        };
    }

    /** The server's handle, 0 once released; the methods below hold it open for their calls. */
    public long handle() {
        return handle.value();
    }

    /** Sets the listener; the first call registers this object with the library. */
    public void setListener(LlpServerListener listener) {
        this.listener = listener;
        handle.listen(this::VRNlistenerAddListener);
    }

    /**
     * Ends the listener's events and gives Java's reference to the server back, once however
     * many threads call it: now, raising what sockmod2 raises then, or as the last call in flight
     * leaves (see the class's comment). Every call, not only the first, returns only once no
     * event is in the listener on another thread: from then on the listener hears nothing of
     * this server. It waits for the listener however long it takes, but not for an event on its
     * own thread (a listener that releases the server) nor, when it is itself called from the
     * listener, for an event whose listener is in release() too. Every call after it raises a
     * VarnelException.
     */
    public void release() {
        handle.release();
    }

    public int port() {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNlistenerGetPort(in.handle());
        }
    }

    public String host() {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNlistenerGetHost(in.handle());
        }
    }

    public void setHost(String host) {
        try (OwnedHandle.Call in = handle.call()) {
            VRNlistenerSetHost(in.handle(), host);
        }
    }

    public String headerBlock() {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNlistenerGetHeaderBlock(in.handle());
        }
    }

    public void setHeaderBlock(String block) {
        try (OwnedHandle.Call in = handle.call()) {
            VRNlistenerSetHeaderBlock(in.handle(), block);
        }
    }

    public String trailerBlock() {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNlistenerGetTrailerBlock(in.handle());
        }
    }

    public void setTrailerBlock(String block) {
        try (OwnedHandle.Call in = handle.call()) {
            VRNlistenerSetTrailerBlock(in.handle(), block);
        }
    }

    public boolean isListening() {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNlistenerGetIsListening(in.handle());
        }
    }

    public LlpConnection connection(int index) {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNlistenerGetConnection(in.handle(), index);
        }
    }

    public int countOfConnection() {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNlistenerCountOfConnection(in.handle());
        }
    }

    public void startListen(int port) {
        try (OwnedHandle.Call in = handle.call()) {
            VRNlistenerStartListen(in.handle(), port);
        }
    }

    public void stopListen() {
        try (OwnedHandle.Call in = handle.call()) {
            VRNlistenerStopListen(in.handle());
        }
    }

    public void closeAll() {
        try (OwnedHandle.Call in = handle.call()) {
            VRNlistenerCloseAll(in.handle());
        }
    }

    /**
     * Runs the library's message loop on this thread until {@link #stopMessageLoop()}. The
     * loop is the library's, not this server's, and takes no handle: it holds nothing open,
     * so a release() while it runs gives the server back at once.
     */
    public void runMessageLoop() {
        handle.requireOpen();
        VRNlistenerRunMessageLoop(0);
    }

    public void stopMessageLoop() {
        try (OwnedHandle.Call in = handle.call()) {
            VRNlistenerStopMessageLoop(in.handle());
        }
    }

    public String makePrintable(String message, String newLine, int width) {
        try (OwnedHandle.Call in = handle.call()) {
            return VRNlistenerMakePrintable(in.handle(), message, newLine, width);
        }
    }

    public void errorReceived(String text, int code) {
        handle.deliver(listener, (l, a, b, n) -> l.errorReceived(a, n), text, null, code);
    }

    public void clientConnected(LlpConnection connection) {
        handle.deliver(listener, (l, a, b, n) -> l.clientConnected(a), connection, null, 0);
    }

    public void clientDisconnected(LlpConnection connection) {
        handle.deliver(listener, (l, a, b, n) -> l.clientDisconnected(a), connection, null, 0);
    }

    public void clientErrorReceived(LlpConnection connection, String text, int code) {
        handle.deliver(listener, (l, a, b, n) -> l.clientErrorReceived(a, b, n), connection, text, code);
    }

    public void messageReceived(LlpConnection connection, String message) {
        handle.deliver(listener, (l, a, b, n) -> l.messageReceived(a, b), connection, message, 0);
    }

    public void dataIgnored(LlpConnection connection, String data) {
        handle.deliver(listener, (l, a, b, n) -> l.dataIgnored(a, b), connection, data, 0);
    }

    public native long VRNlistenerCreate();
    public native void VRNlistenerAddRef(long h);
    public native long VRNlistenerAddListener(long h);
    public native void VRNlistenerRelease(long h, long a);
    public native int VRNlistenerGetPort(long h);
    public native String VRNlistenerGetHost(long h);
    public native void VRNlistenerSetHost(long h, String a);
    public native String VRNlistenerGetHeaderBlock(long h);
    public native void VRNlistenerSetHeaderBlock(long h, String a);
    public native String VRNlistenerGetTrailerBlock(long h);
    public native void VRNlistenerSetTrailerBlock(long h, String a);
    public native boolean VRNlistenerGetIsListening(long h);
    public native LlpConnection VRNlistenerGetConnection(long h, int a);
    public native int VRNlistenerCountOfConnection(long h);
    public native void VRNlistenerStopMessageLoop(long h);
    public native void VRNlistenerRunMessageLoop(long h);
    public native void VRNlistenerStartListen(long h, int a);
    public native String VRNlistenerMakePrintable(long h, String a, String b, int c);
    public native void VRNlistenerStopListen(long h);
    public native void VRNlistenerCloseAll(long h);
}
