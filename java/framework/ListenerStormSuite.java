package framework;

import harness.Cases;
import harness.Check;
import harness.Suite;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.atomic.AtomicLong;

/**
 * AddListener racing Release on one object, from Java threads that no class serialises, with
 * events fired from a third: whatever the order, a listener still live is the one that
 * Release with 0 is refused for and its own token releases, and no listener is left behind
 * (every one is collected once its object has gone), and the library holds the listener
 * the registry names live, and no other.
 */
public final class ListenerStormSuite implements Suite {
    private static final int ROUNDS = 10000;

    /** A listener that counts what it hears. */
    static final class Counter {
        final AtomicLong heard = new AtomicLong();

        void heard() {
            heard.incrementAndGet();
        }
    }

    @Override
    public void cases(Cases table) {
        String[] names = {"anotherListener", "theLiveOne", "replaces"};
        for (int meaning = 0; meaning < names.length; ++meaning) {
            final int m = meaning;
            table.add("addListenerRacingReleaseStrandsNoListener_" + names[m], () -> storm(m));
        }
    }

    private static void storm(int meaning) throws Exception {
        final int objectsBefore = ListenerNatives.liveObjects();
        final List<WeakReference<Counter>> made = new ArrayList<>();
        final long[] handle = new long[1];
        final long[] first = new long[1];
        final long[] second = new long[1];
        final Counter[] next = new Counter[1];
        final Throwable[] failed = new Throwable[1];
        final CyclicBarrier start = new CyclicBarrier(3);
        final CyclicBarrier end = new CyclicBarrier(3);
        Thread adder = new Thread(() -> loop(start, end, failed, () -> {
            second[0] = ListenerNatives.addListener(next[0], handle[0], meaning);
        }));
        final boolean[] refused = new boolean[1];
        Thread releaser = new Thread(() -> loop(start, end, failed, () -> {
            try {
                ListenerNatives.release(handle[0], first[0], meaning);
                refused[0] = false;
            } catch (TestException e) {
                refused[0] = true;
            }
        }));
        adder.start();
        releaser.start();
        try {
            for (int round = 0; round < ROUNDS && failed[0] == null; ++round) {
                Counter listener = new Counter();
                next[0] = new Counter();
                made.add(new WeakReference<>(listener));
                made.add(new WeakReference<>(next[0]));
                handle[0] = ListenerNatives.create();
                first[0] = ListenerNatives.addListener(listener, handle[0], meaning);
                // The reference the racing Release gives back; the last one goes at the end.
                ListenerNatives.addRef(handle[0]);
                start.await();
                for (int i = 0; i < 4; ++i) {
                    ListenerNatives.fire(handle[0]);
                }
                end.await();
                String at = "round " + round;
                // The library's registration names the listener the registry holds live.
                Check.equal(ListenerNatives.liveToken(handle[0]), ListenerNatives.heldToken(handle[0]),
                        at + ": the library's listener is not the registry's");
                if (refused[0]) {
                    // Replaced by the listener added before its Release took it: no longer
                    // the object's to release, and the object keeps that Release's reference.
                    Check.equal(ListenerNatives.REPLACES, meaning, at + ": the listener's own Release refused");
                    Check.throwsOf(TestException.class, () -> ListenerNatives.release(handle[0], 0, meaning));
                    ListenerNatives.release(handle[0], second[0], meaning);
                    ListenerNatives.release(handle[0], 0, meaning);
                } else if (second[0] == first[0]) {
                    // The live one handed back as its Release took it: nothing is live now.
                    Check.equal(ListenerNatives.THE_LIVE_ONE, meaning, at + ": a token issued twice");
                    ListenerNatives.release(handle[0], 0, meaning);
                } else {
                    Check.throwsOf(TestException.class, () -> ListenerNatives.release(handle[0], 0, meaning));
                    Check.throwsOf(TestException.class, () -> ListenerNatives.release(handle[0], first[0], meaning));
                    Check.isTrue(ListenerNatives.heldBy(handle[0]) <= 1, at + ": the library holds a listener released");
                    ListenerNatives.release(handle[0], second[0], meaning);
                }
                Check.equal(objectsBefore, ListenerNatives.liveObjects(), at + ": the object left");
            }
        } catch (java.util.concurrent.BrokenBarrierException broken) {
            throw new AssertionError("a racing thread failed", failed[0]);
        } finally {
            failed[0] = failed[0] != null ? failed[0] : new InterruptedException("stopped");
            adder.interrupt();
            releaser.interrupt();
            adder.join();
            releaser.join();
        }
        if (!(failed[0] instanceof InterruptedException)) {
            throw new AssertionError("a racing thread failed", failed[0]);
        }
        next[0] = null;
        for (int i = 0; i < 50 && made.stream().anyMatch(r -> r.get() != null); ++i) {
            System.gc();
            Thread.sleep(10);
        }
        long left = made.stream().filter(r -> r.get() != null).count();
        Check.equal(0L, left, "listeners never collected");
    }

    private interface Step {
        void run() throws Exception;
    }

    private static void loop(CyclicBarrier start, CyclicBarrier end, Throwable[] failed, Step step) {
        try {
            for (;;) {
                start.await();
                step.run();
                end.await();
            }
        } catch (Throwable thrown) {
            if (failed[0] == null) {
                failed[0] = thrown;
            }
            start.reset();
            end.reset();
        }
    }
}
