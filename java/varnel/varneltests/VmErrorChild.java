package varneltests;

import com.olvenmark.varnel.Engine;
import com.olvenmark.varnel.LlpClient;
import com.olvenmark.varnel.VarnelException;
import harness.VmEdge;

/**
 * A failing native of vrn_java called where the JVM has no room to make the
 * VarnelException: args[0] "stack" (at the end of threads' stacks), "unwinding" (over and
 * over at the depths nearest the end as the stack unwinds from it: args[2] rounds, args[3]
 * depths, args[4] calls at each) or "heap" (the heap full, in a child with a small one);
 * args[1] the road, "direct" (a null text refused by an Engine native), "guarded" (sockmod2
 * refusing handle 0 in an LlpClient native) or "index" (vrn_core refusing a message index);
 * a last argument "cold" leaves the first VarnelException, and so the making of its class,
 * to the calls at the end of the stack. Prints what reached Java, then "went on".
 */
public final class VmErrorChild {
    private VmErrorChild() {}

    public static void main(String[] args) throws Exception {
        Jdk.accept();
        Engine engine = new Engine();
        LlpClient client = new LlpClient();
        VmEdge.Failing failing;
        switch (args[1]) {
            case "direct":
                failing = () -> engine.VRNengineTranslateMessageToXml(engine.handle(), null);
                break;
            case "guarded":
                failing = () -> client.VRNclientGetIsConnected(0);
                break;
            default:
                failing = () -> engine.VRNengineMessageName(engine.handle(), 999);
                break;
        }
        if (!args[args.length - 1].equals("cold")) {
            try {
                failing.call();
                throw new AssertionError("the native did not fail");
            } catch (VarnelException expected) {
                // With room, the bridge's exception; its class is loaded now.
                expected.release();
            }
        }
        switch (args[0]) {
            case "stack":
                System.out.println("overflows in the call: " + VmEdge.atStackEnd(failing, 8));
                break;
            case "unwinding":
                int errors = StandIn.liveCount("error");
                int overflows = VmEdge.unwinding(failing, Integer.parseInt(args[2]), Integer.parseInt(args[3]),
                                                 Integer.parseInt(args[4]));
                System.out.println(overflows > 0 ? "calls overflowed" : "no call overflowed");
                // With room again, the bridge's exception as ever.
                for (int i = 0; i < 1000; ++i) {
                    try {
                        failing.call();
                        throw new AssertionError("the native did not fail");
                    } catch (VarnelException expected) {
                        expected.release();
                    }
                }
                System.out.println("raised as ever after the unwinding");
                // The exceptions dropped on the way give their errors back as they are collected.
                for (int i = 0; i < 200 && StandIn.liveCount("error") != errors; ++i) {
                    System.gc();
                    Thread.sleep(10);
                }
                System.out.println("error objects left: " + (StandIn.liveCount("error") - errors));
                break;
            default:
                Throwable thrown = VmEdge.withFullHeap(failing);
                System.out.println("with the heap full: " + (thrown == null ? null : thrown.getClass().getName()));
                break;
        }
        client.release();
        engine.release();
        System.out.println("went on");
    }
}
