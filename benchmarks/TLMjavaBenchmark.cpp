// tlm_java in a JVM of this program's own, over the stand-in TLM library: events per
// second delivered from one new native thread and from eight at once (each callback
// attaching and detaching its thread), next to the same events on the attached Java
// thread; a text getter's round trip (Java, native, library, Java String) next to the JVM
// making the same String from the same bytes; and a listener added and released.
//
// Events_<arrangement>_<who>: the bridge's disconnected callback called as TLM.dll calls
// it (not through the stand-in's own locks and journal) from 1 to 128 native threads
// attached before the timing, each on a destination of its own with a listener of its
// own, beside the JNI floor on the same threads and objects: PushLocalFrame,
// CallVoidMethod of the same listener method, ExceptionCheck, PopLocalFrame. The
// arrangements: spread, the listeners as they come; alike, listeners whose tokens all
// have the same lowest six bits (which a registry cut by those bits would put together);
// alikeReplacing, the same while four Java threads add and release listeners of their own
// (their releases a second are the counter "releases"). items_per_second is the events per
// second of all threads together.
#include "standins/TLM/TLMstandin.h"

#include "benchmarks/BENCHjvm.h"

#include <benchmark/benchmark.h>
#include <jni.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

JavaVM* Vm = nullptr;
JNIEnv* Env = nullptr;
jclass Bench = nullptr;
TLMhandle Destination = nullptr;
const int Batch = 1000;
const char Host[] = "h\xC3\xB4st-\xE6\x9D\xB1\xE4\xBA\xAC.example";

void check(bool ok, const char* what) {
  if (ok && !Env->ExceptionCheck()) return;
  if (Env->ExceptionCheck()) Env->ExceptionDescribe();
  std::fprintf(stderr, "TLMjavaBenchmarks: %s failed\n", what);
  std::exit(1);
}

jlong callLong(const char* name, const char* signature) {
  jmethodID method = Env->GetStaticMethodID(Bench, name, signature);
  check(method != nullptr, name);
  jlong result = Env->CallStaticLongMethod(Bench, method);
  check(true, name);
  return result;
}

void callbacks(benchmark::State& state, int mode, int threads) {
  jlong before = callLong("received", "()J");
  for (auto _ : state) {
    TLMstandinFire(TLM_STANDIN_DESTINATION_MESSAGE_RECEIVED, Destination, mode, threads, Batch);
    state.PauseTiming();
    TLMstandinReset();  // the journal and the event records would grow without end
    state.ResumeTiming();
  }
  long long expected = static_cast<long long>(state.iterations()) * threads * Batch;
  if (callLong("received", "()J") - before != expected) state.SkipWithError("events lost or repeated");
  state.SetItemsProcessed(expected);
}

void BM_CallbacksFromOneNativeThread(benchmark::State& state) {
  callbacks(state, TLM_STANDIN_THREADS, 1);
}
BENCHMARK(BM_CallbacksFromOneNativeThread)->UseRealTime();

void BM_CallbacksFromEightNativeThreads(benchmark::State& state) {
  callbacks(state, TLM_STANDIN_THREADS, 8);
}
BENCHMARK(BM_CallbacksFromEightNativeThreads)->UseRealTime();

void BM_CallbacksOnTheAttachedJavaThread(benchmark::State& state) {
  callbacks(state, TLM_STANDIN_CALLER_THREAD, 1);
}
BENCHMARK(BM_CallbacksOnTheAttachedJavaThread)->UseRealTime();

void BM_TextGetterRoundTrip(benchmark::State& state) {
  TLMhandle query = nullptr;
  TLMlogQueryCreate(&query);
  TLMlogQuerySetHost(query, Host);
  jmethodID readHosts = Env->GetStaticMethodID(Bench, "readHosts", "(JI)I");
  check(readHosts != nullptr, "readHosts");
  for (auto _ : state) {
    benchmark::DoNotOptimize(Env->CallStaticIntMethod(
        Bench, readHosts, static_cast<jlong>(reinterpret_cast<intptr_t>(query)), Batch));
    state.PauseTiming();
    TLMstandinReset();
    state.ResumeTiming();
  }
  check(true, "readHosts");
  TLMlogQueryRelease(query);
  state.SetItemsProcessed(state.iterations() * Batch);
}
BENCHMARK(BM_TextGetterRoundTrip);

void BM_JavaDecodesTheSameText(benchmark::State& state) {
  jmethodID decodeHosts = Env->GetStaticMethodID(Bench, "decodeHosts", "([BI)I");
  check(decodeHosts != nullptr, "decodeHosts");
  jbyteArray bytes = Env->NewByteArray(sizeof Host - 1);
  Env->SetByteArrayRegion(bytes, 0, sizeof Host - 1, reinterpret_cast<const jbyte*>(Host));
  for (auto _ : state) {
    benchmark::DoNotOptimize(Env->CallStaticIntMethod(Bench, decodeHosts, bytes, Batch));
  }
  check(true, "decodeHosts");
  Env->DeleteLocalRef(bytes);
  state.SetItemsProcessed(state.iterations() * Batch);
}
BENCHMARK(BM_JavaDecodesTheSameText);

// One destination and listener per thread, by the thread's number.
struct OwnListener {
  jobject Destination;  // a global reference
  void* Token;
};
std::vector<OwnListener> Own;    // as they came
std::vector<OwnListener> Alike;  // tokens alike in their lowest six bits
TLMdestinationDisconnectedCallback Disconnected = nullptr;
jmethodID DisconnectedMethod = nullptr;
const int MaxThreads = 128;

// The calling thread's environment, attached once per thread (and detached when the
// thread ends) unless the JVM knows the thread already.
JNIEnv* attachedEnv() {
  struct Attachment {
    JNIEnv* env = nullptr;
    bool attached = false;
    Attachment() {
      if (Vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2) == JNI_EDETACHED) {
        attached = Vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK;
      }
    }
    ~Attachment() {
      if (attached) Vm->DetachCurrentThread();
    }
  };
  thread_local Attachment attachment;
  return attachment.env;
}

// The events the threads made, which the listeners must have counted at the end.
std::atomic<long long> Made{0};

void EventsOnTheirOwnObjects(benchmark::State& state, const std::vector<OwnListener>& listeners, bool bridge) {
  JNIEnv* env = attachedEnv();
  const OwnListener& own = listeners[static_cast<std::size_t>(state.thread_index())];
  for (auto _ : state) {
    for (int i = 0; i < Batch; ++i) {
      if (bridge) {
        Disconnected(own.Token);
      } else {
        env->PushLocalFrame(16);
        env->CallVoidMethod(own.Destination, DisconnectedMethod);
        env->ExceptionCheck();
        env->PopLocalFrame(nullptr);
      }
    }
  }
  Made += static_cast<long long>(state.iterations()) * Batch;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Batch);
}

// Four Java threads replacing listeners of their own while a benchmark runs; their
// releases a second, counted by the first thread.
void startReplacing(const benchmark::State&) {
  jmethodID start = Env->GetStaticMethodID(Bench, "startReplacing", "(I)V");
  check(start != nullptr, "startReplacing");
  Env->CallStaticVoidMethod(Bench, start, 4);
  check(true, "startReplacing");
}
void stopReplacing(const benchmark::State&) {
  jmethodID stop = Env->GetStaticMethodID(Bench, "stopReplacing", "()J");
  check(stop != nullptr, "stopReplacing");
  Env->CallStaticLongMethod(Bench, stop);
  check(true, "stopReplacing");
}
std::atomic<long long> ReplacedBefore{0};
long long replaced(JNIEnv* env) {
  jfieldID field = env->GetStaticFieldID(Bench, "REPLACED", "Ljava/util/concurrent/atomic/AtomicLong;");
  jobject counter = env->GetStaticObjectField(Bench, field);
  jclass type = env->GetObjectClass(counter);
  long long value = env->CallLongMethod(counter, env->GetMethodID(type, "get", "()J"));
  env->DeleteLocalRef(type);
  env->DeleteLocalRef(counter);
  return value;
}

void EventsWhileReplacing(benchmark::State& state, bool bridge) {
  JNIEnv* env = attachedEnv();
  if (state.thread_index() == 0) ReplacedBefore = replaced(env);
  EventsOnTheirOwnObjects(state, Alike, bridge);
  if (state.thread_index() == 0) {
    state.counters["releases"] =
        benchmark::Counter(static_cast<double>(replaced(env) - ReplacedBefore), benchmark::Counter::kIsRate);
  }
}

// The events' benchmarks, one a line: each arrangement's floor and bridge.
const struct {
  const char* Name;
  const std::vector<OwnListener>* Listeners;
  bool Bridge;
  bool Replacing;
} EventBenchmarks[] = {
    {"BM_Events_spread_floor", &Own, false, false},          {"BM_Events_spread_bridge", &Own, true, false},
    {"BM_Events_alike_floor", &Alike, false, false},         {"BM_Events_alike_bridge", &Alike, true, false},
    {"BM_Events_alikeReplacing_floor", &Alike, false, true}, {"BM_Events_alikeReplacing_bridge", &Alike, true, true},
};

void registerEventBenchmarks() {
  for (const auto& events : EventBenchmarks) {
    benchmark::internal::Benchmark* registered =
        benchmark::RegisterBenchmark(events.Name, [&events](benchmark::State& state) {
          if (events.Replacing) {
            EventsWhileReplacing(state, events.Bridge);
          } else {
            EventsOnTheirOwnObjects(state, *events.Listeners, events.Bridge);
          }
        });
    registered->ThreadRange(1, MaxThreads)->UseRealTime();
    if (events.Replacing) registered->Setup(startReplacing)->Teardown(stopReplacing);
  }
}

// A listener added to a destination and released (with an AddRef before, so that the
// destination stays), from Java, one thread: items_per_second is the pairs a second.
void BM_AddListenerAndRelease(benchmark::State& state) {
  jmethodID replace = Env->GetStaticMethodID(Bench, "replaceListener", "(J)V");
  check(replace != nullptr, "replaceListener");
  for (auto _ : state) Env->CallStaticVoidMethod(Bench, replace, static_cast<jlong>(Batch));
  check(true, "replaceListener");
  state.SetItemsProcessed(state.iterations() * Batch);
}
BENCHMARK(BM_AddListenerAndRelease)->UseRealTime();

// The destinations and listeners of the events' benchmarks, made by Java's method of that
// name with their tokens from tokensMethod, and the callback the bridge registered with the
// library.
std::vector<OwnListener> listenOnTheirOwn(const char* listenMethod, const char* tokensMethod) {
  jmethodID listenEach = Env->GetStaticMethodID(Bench, listenMethod, "(I)[Ljava/lang/Object;");
  jmethodID ownTokens = Env->GetStaticMethodID(Bench, tokensMethod, "()[J");
  check(listenEach != nullptr && ownTokens != nullptr, listenMethod);
  jobjectArray objects = static_cast<jobjectArray>(Env->CallStaticObjectMethod(Bench, listenEach, MaxThreads));
  check(objects != nullptr, listenMethod);
  jlongArray tokens = static_cast<jlongArray>(Env->CallStaticObjectMethod(Bench, ownTokens));
  check(tokens != nullptr, tokensMethod);
  std::vector<jlong> values(MaxThreads);
  Env->GetLongArrayRegion(tokens, 0, MaxThreads, values.data());
  std::vector<OwnListener> listeners;
  for (int i = 0; i < MaxThreads; ++i) {
    jobject destination = Env->GetObjectArrayElement(objects, i);
    listeners.push_back({Env->NewGlobalRef(destination), reinterpret_cast<void*>(static_cast<intptr_t>(values[i]))});
    if (DisconnectedMethod == nullptr) {
      jclass type = Env->GetObjectClass(destination);
      DisconnectedMethod = Env->GetMethodID(type, "disconnected", "()V");
      Env->DeleteLocalRef(type);
    }
    Env->DeleteLocalRef(destination);
  }
  Env->DeleteLocalRef(objects);
  Env->DeleteLocalRef(tokens);
  check(DisconnectedMethod != nullptr, "disconnected");
  Disconnected = reinterpret_cast<TLMdestinationDisconnectedCallback>(
      TLMstandinCallback(TLM_STANDIN_DESTINATION_DISCONNECTED));
  check(Disconnected != nullptr, "the disconnected callback");
  return listeners;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!BENCHstartJvm("TLMjavaBenchmarks", TLM_BENCH_CLASS_PATH, TLM_BENCH_LIBRARY_PATH, &Vm, &Env)) return 1;
  Bench = Env->FindClass("plugintest/Bench");
  check(Bench != nullptr, "plugintest/Bench");
  Destination = reinterpret_cast<TLMhandle>(static_cast<intptr_t>(callLong("listen", "()J")));
  Own = listenOnTheirOwn("listenEach", "ownTokens");
  Alike = listenOnTheirOwn("listenEachAlike", "alikeTokens");
  registerEventBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  if (callLong("ownDisconnects", "()J") != Made.load()) {
    std::fprintf(stderr, "TLMjavaBenchmarks: the listeners heard %lld events of %lld\n",
                 static_cast<long long>(callLong("ownDisconnects", "()J")), Made.load());
    return 1;
  }
  jmethodID stopEach = Env->GetStaticMethodID(Bench, "stopListeningEach", "()V");
  Env->CallStaticVoidMethod(Bench, stopEach);
  check(true, "stopListeningEach");
  jmethodID stop = Env->GetStaticMethodID(Bench, "stopListening", "()V");
  Env->CallStaticVoidMethod(Bench, stop);
  check(true, "stopListening");
  benchmark::Shutdown();
  return 0;
}
