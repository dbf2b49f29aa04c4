package framework;

/** The listener protocol over an outside library of the tests' own, in jniframeworktest. */
final class ListenerNatives {
    static {
        System.loadLibrary("jniframeworktest");
    }

    /** What a second AddListener on one object means, as the natives number it. */
    static final int ANOTHER = 0;
    static final int THE_LIVE_ONE = 1;
    static final int REPLACES = 2;

    private ListenerNatives() {}

    static native long create();
    static native void addRef(long handle);
    static native long addListener(Object listener, long handle, int meaning);
    static native void release(long handle, long listener, int meaning);
    static native void fire(long handle);
    static native int heldBy(long handle);
    static native long heldToken(long handle);
    static native long liveToken(long handle);
    static native int liveObjects();
}
