package varneltests;

import com.olvenmark.varnel.Engine;
import com.olvenmark.varnel.HandleUse;
import com.olvenmark.varnel.LlpClient;
import com.olvenmark.varnel.LlpConnection;
import com.olvenmark.varnel.LlpServer;
import harness.Cases;
import harness.Check;
import harness.Suite;

import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Consumer;

/**
 * The release() of the classes whose listener hears events (Engine, LlpServer, LlpClient)
 * against the events in flight on the library's threads: it returns only once they have
 * left the listener, none begins after it, and a listener may release the object from
 * inside its own event. Each case holds a call of the object in flight on another thread
 * while it releases, so that the object goes back to its library only as that call leaves:
 * the library's own wait for its callbacks then plays no part.
 */
public final class ReleaseWaitSuite implements Suite {
    static final long WAIT_SECONDS = 10;

    /** One of the classes, made with a listener that hands each event's text to a body. */
    abstract static class Subject {
        final String name;
        // Whether the library hands events on to the listener on several threads at once:
        // vrn_core logs one line of an engine at a time.
        final boolean together;
        // For a call in flight that waits for the case: it is inside, and it may go on.
        final CountDownLatch inCall = new CountDownLatch(1);
        final CountDownLatch letGo = new CountDownLatch(1);
        long handle;

        Subject(String name, boolean together) {
            this.name = name;
            this.together = together;
        }

        abstract void make(Consumer<String> body) throws Exception;

        /** One event with the text, on a new thread of the library; returns once it is delivered. */
        abstract void raise(String text);

        /** A call of the object in flight on another thread from now until {@link #endCall()}. */
        abstract void holdCall() throws Exception;

        abstract void endCall() throws Exception;

        abstract void release();
    }

    static void await(CountDownLatch latch) {
        try {
            Check.isTrue(latch.await(WAIT_SECONDS, TimeUnit.SECONDS), "waited too long");
        } catch (InterruptedException stopped) {
            throw new AssertionError(stopped);
        }
    }

    /** Until the stand-in's function has been entered more often than count times. */
    static void awaitEntered(boolean sockets, String function, int count) throws InterruptedException {
        long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(WAIT_SECONDS);
        while ((sockets ? SockStandIn.callCount(function) : StandIn.callCount(function)) <= count) {
            Check.isTrue(System.nanoTime() < end, function + " was not entered");
            Thread.sleep(5);
        }
    }

    static List<Subject> subjects() {
        List<Subject> all = new ArrayList<>();
        all.add(new Subject("Engine", false) {
            Engine engine;
            Thread holder;

            @Override
            void make(Consumer<String> body) {
                engine = new Engine();
                engine.setLogListener(body::accept);
                handle = engine.handle();
            }

            @Override
            void raise(String text) {
                StandIn.logFromWorker(handle, LlpSuite.latin(text));
            }

            @Override
            void holdCall() {
                holder = new Thread(() -> {
                    try (HandleUse use = engine.use()) {
                        Check.isTrue(use.handle() != 0, "the use is open");
                        inCall.countDown();
                        await(letGo);
                    }
                });
                holder.start();
                await(inCall);
            }

            @Override
            void endCall() throws InterruptedException {
                letGo.countDown();
                holder.join();
            }

            @Override
            void release() {
                engine.release();
            }
        });
        all.add(new Subject("LlpServer", true) {
            LlpServer server;
            Socket raw;
            Thread stopper;

            @Override
            void make(Consumer<String> body) {
                // The connect event holds the accept thread, which stopListen() waits for: an
                // override, which release() neither stops nor waits for.
                server = new LlpServer() {
                    @Override
                    public void clientConnected(LlpConnection connection) {
                        inCall.countDown();
                        await(letGo);
                    }
                };
                server.setListener(new LlpSuite.Recorder() {
                    @Override
                    public void errorReceived(String text, int code) {
                        body.accept(text);
                    }
                });
                handle = server.handle();
            }

            @Override
            void raise(String text) {
                SockStandIn.listenerEvent(handle, "listenerError", 0, LlpSuite.latin(text), 0, true);
            }

            @Override
            void holdCall() throws Exception {
                server.startListen(0);
                raw = new Socket(InetAddress.getLoopbackAddress(), server.port());
                await(inCall);
                int entered = SockStandIn.callCount("VRNlistenerStopListen");
                stopper = new Thread(server::stopListen);
                stopper.start();
                awaitEntered(true, "VRNlistenerStopListen", entered);
            }

            @Override
            void endCall() throws Exception {
                letGo.countDown();
                stopper.join();
                raw.close();
            }

            @Override
            void release() {
                server.release();
            }
        });
        all.add(new Subject("LlpClient", true) {
            LlpClient client;
            ServerSocket peer;
            Socket accepted;
            Thread sender;

            @Override
            void make(Consumer<String> body) throws Exception {
                peer = new ServerSocket(0, 1, InetAddress.getLoopbackAddress());
                client = new LlpClient();
                client.setListener(new LlpSuite.Recorder() {
                    @Override
                    public void messageReceived(String message) {
                        body.accept(message);
                    }
                });
                client.connect("127.0.0.1", peer.getLocalPort());
                accepted = peer.accept();
                handle = client.handle();
            }

            @Override
            void raise(String text) {
                SockStandIn.clientEvent(handle, "message", LlpSuite.latin(text), 0, true);
            }

            @Override
            void holdCall() throws Exception {
                // More than the sockets' buffers hold: the send waits for a peer that does not read.
                String message = "x".repeat(32 << 20);
                int entered = SockStandIn.callCount("VRNclientSendMessage");
                sender = new Thread(() -> client.sendMessage(message));
                sender.start();
                awaitEntered(true, "VRNclientSendMessage", entered);
            }

            @Override
            void endCall() throws Exception {
                try (InputStream in = accepted.getInputStream()) {
                    Thread drain = new Thread(() -> {
                        try {
                            in.transferTo(OutputStream.nullOutputStream());
                        } catch (java.io.IOException ended) {
                            // the client went away
                        }
                    });
                    drain.start();
                    sender.join();
                    accepted.close();
                    drain.join();
                }
                peer.close();
            }

            @Override
            void release() {
                client.release();
            }
        });
        return all;
    }

    @Override
    public void cases(Cases table) {
        table.add("releaseReturnsOnceTheEventInTheListenerOnAnotherThreadHasLeftAndNoneBeginsAfter", () -> {
            for (Subject row : subjects()) {
                List<String> heard = Collections.synchronizedList(new ArrayList<>());
                CountDownLatch inside = new CountDownLatch(1);
                CountDownLatch go = new CountDownLatch(1);
                AtomicBoolean left = new AtomicBoolean();
                row.make(text -> {
                    heard.add(text);
                    if (text.equals("slow")) {
                        inside.countDown();
                        await(go);
                        left.set(true);
                    }
                });
                row.holdCall();
                Thread slow = new Thread(() -> row.raise("slow"));
                slow.start();
                await(inside);
                AtomicBoolean leftAtReturn = new AtomicBoolean();
                Thread releasing = new Thread(() -> {
                    row.release();
                    leftAtReturn.set(left.get());
                });
                releasing.start();
                releasing.join(300);
                Check.isTrue(releasing.isAlive(), row.name + ": release() waits for the event in the listener");
                // Raised while release() waits: vrn_core hands it on once the slow line has left.
                Thread during = new Thread(() -> row.raise("while release() waits"));
                during.start();
                during.join(100);
                go.countDown();
                releasing.join();
                slow.join();
                during.join();
                Check.isTrue(leftAtReturn.get(), row.name + ": release() returned after the event had left");
                row.raise("after release() returned");
                Check.equal(List.of("slow"), heard, row.name + ": heard");
                row.endCall();
            }
        });

        table.add("aListenerReleasesFromInsideItsOwnEventAlsoWhileAnotherDoesTheSame", () -> {
            // Rows: the events that release at once, each on its own thread of the library.
            for (int releasers : new int[] {1, 2}) {
                for (Subject row : subjects()) {
                    if (releasers > 1 && !row.together) {
                        continue;
                    }
                    CyclicBarrier together = new CyclicBarrier(releasers);
                    AtomicInteger returned = new AtomicInteger();
                    row.make(text -> {
                        try {
                            together.await(WAIT_SECONDS, TimeUnit.SECONDS);
                        } catch (Exception broken) {
                            throw new AssertionError(broken);
                        }
                        row.release();
                        returned.incrementAndGet();
                    });
                    row.holdCall();
                    List<Thread> raising = new ArrayList<>();
                    for (int i = 0; i < releasers; ++i) {
                        Thread raiser = new Thread(() -> row.raise("release"));
                        raiser.setDaemon(true);
                        raiser.start();
                        raising.add(raiser);
                    }
                    for (Thread raiser : raising) {
                        raiser.join(TimeUnit.SECONDS.toMillis(WAIT_SECONDS));
                    }
                    Check.equal(releasers, returned.get(), row.name + ", " + releasers + " at once: release() returned");
                    row.endCall();
                }
            }
        });

        table.add("inAStormOfEventsFromTheLibrarysThreadsNoneIsHeardAfterReleaseReturned", () -> {
            for (Subject row : subjects()) {
                AtomicBoolean returned = new AtomicBoolean();
                AtomicInteger heard = new AtomicInteger();
                AtomicInteger afterReturn = new AtomicInteger();
                row.make(text -> {
                    heard.incrementAndGet();
                    try {
                        Thread.sleep(1);
                    } catch (InterruptedException stopped) {
                        Thread.currentThread().interrupt();
                    }
                    if (returned.get()) {
                        afterReturn.incrementAndGet();
                    }
                });
                row.holdCall();
                AtomicBoolean storming = new AtomicBoolean(true);
                List<Thread> storm = new ArrayList<>();
                for (int i = 0; i < 4; ++i) {
                    Thread raiser = new Thread(() -> {
                        while (storming.get()) {
                            row.raise("storm");
                        }
                    });
                    raiser.start();
                    storm.add(raiser);
                }
                while (heard.get() < 100) {
                    Thread.sleep(1);
                }
                row.release();
                returned.set(true);
                Thread.sleep(100);
                storming.set(false);
                for (Thread raiser : storm) {
                    raiser.join();
                }
                Check.equal(0, afterReturn.get(), row.name + ": events heard after release() returned");
                row.endCall();
            }
        });
    }
}
