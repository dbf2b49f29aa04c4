// The listeners of vrn_java: the event kinds of the Engine's log and of the LLP server and
// client, listed once for the bridge's one registry, and the contracts that the three
// classes' AddListener and Release natives follow (JNI/JNIlistenerRegistry.h), each the
// whole native through one shape.
#pragma once

#include "JNI/JNIcallbackSetup.h"
#include "JNI/JNIlistenerRegistry.h"

#define VRN_LLP_CONNECTION_ARG "Lcom/olvenmark/varnel/LlpConnection;"

// The event kinds, one line each: its name here, the listener's method and its signature,
// what the event does for a listener without the method, the class whose callback
// reports it, the callback's arguments after the user value (their shape, VRNllp.cpp) and
// the library function that registers the callback. The LLP lines are each the kind, its
// callback and the callback's registration; the Engine's log callback is registered per
// engine, with its listener (VRNengine.cpp).
#define VRN_EVENT_KINDS(X)                                                                          \
  X(EngineLog, "log", "(Ljava/lang/String;)V", EndsProcess, Engine, Line,                           \
    VRNengineSetLogCallBackPerEngine)                                                               \
  VRN_SERVER_EVENTS(X)                                                                              \
  VRN_CLIENT_EVENTS(X)
#define VRN_SERVER_EVENTS(X)                                                                        \
  X(ServerError, "errorReceived", "(Ljava/lang/String;I)V", NotDelivered, Server, TextCode,         \
    VRNlistenerSetListenerErrorCallback)                                                            \
  X(ServerConnected, "clientConnected", "(" VRN_LLP_CONNECTION_ARG ")V", NotDelivered, Server,      \
    Connection, VRNlistenerSetConnectCallback)                                                      \
  X(ServerDisconnected, "clientDisconnected", "(" VRN_LLP_CONNECTION_ARG ")V", NotDelivered,        \
    Server, Connection, VRNlistenerSetDisconnectCallback)                                           \
  X(ServerClientError, "clientErrorReceived", "(" VRN_LLP_CONNECTION_ARG "Ljava/lang/String;I)V",   \
    NotDelivered, Server, ConnectionTextCode, VRNlistenerSetConnectionErrorCallback)                \
  X(ServerMessage, "messageReceived", "(" VRN_LLP_CONNECTION_ARG "Ljava/lang/String;)V",            \
    NotDelivered, Server, ConnectionText, VRNlistenerSetMessageCallback)                            \
  X(ServerIgnored, "dataIgnored", "(" VRN_LLP_CONNECTION_ARG "Ljava/lang/String;)V", NotDelivered,  \
    Server, ConnectionText, VRNlistenerSetIgnoredDataCallback)
#define VRN_CLIENT_EVENTS(X)                                                                        \
  X(ClientConnected, "connected", "()V", NotDelivered, Client, None, VRNclientSetConnectCallback)   \
  X(ClientClosed, "closed", "()V", NotDelivered, Client, None, VRNclientSetClosedCallback)          \
  X(ClientMessage, "messageReceived", "(Ljava/lang/String;)V", NotDelivered, Client, Text,          \
    VRNclientSetMessageCallback)                                                                    \
  X(ClientIgnored, "dataIgnored", "(Ljava/lang/String;)V", NotDelivered, Client, Text,              \
    VRNclientSetIgnoredDataCallback)                                                                \
  X(ClientError, "errorReceived", "(Ljava/lang/String;I)V", NotDelivered, Client, TextCode,         \
    VRNclientSetErrorCallback)

#define VRN_EVENT_ENUM(Name, Method, Signature, Missing, Unit, Args, Register) VRNevent##Name,
enum VRNeventKind { VRN_EVENT_KINDS(VRN_EVENT_ENUM) };
#undef VRN_EVENT_ENUM

// The listener's method for an event kind, by the kind's policy for a listener without it.
jmethodID VRNeventMethod(JNIEnv* env, const JNIlistenerRegistry::Share& listener, VRNeventKind kind);

JNIlistenerRegistry& VRNlisteners();

// An Engine has one log callback, which a second AddListener replaces (the listener it
// held is given back once vrn_core has taken the new one); a Release that vrn_core does
// not let clear the callback gives the listener and the engine back all the same, as
// Engine.release() has forgotten both. A server and a client have one listener each: a
// second AddListener hands the live one back, and a RemoveListener that sockmod2 refuses
// leaves the listener and the object for a retry.
extern const JNIlistenerContract VRNengineListeners;
extern const JNIlistenerContract VRNserverListeners;
extern const JNIlistenerContract VRNclientListeners;
#define VRN_LISTENERS_Engine VRNengineListeners
#define VRN_LISTENERS_LlpServer VRNserverListeners
#define VRN_LISTENERS_LlpClient VRNclientListeners

// The AddListener and Release natives of the three classes.
#define VRN_SHAPE_ListenerAdd(C, M, F, V, N) \
  VRN_NATIVE(jlong, C, M, jlong h) { return JNIlistenerAdd(env, VRN_LISTENERS_##C, self, h); }
#define VRN_SHAPE_ListenerRelease(C, M, F, V, N) \
  VRN_NATIVE(void, C, M, jlong h, jlong l) { (void)self; JNIlistenerRelease(env, VRN_LISTENERS_##C, h, l); }
#define VRN_SHAPE_EngineAddListener VRN_SHAPE_ListenerAdd
#define VRN_SHAPE_EngineRelease VRN_SHAPE_ListenerRelease
#define VRN_SHAPE_LlpAddListener VRN_SHAPE_ListenerAdd
#define VRN_SHAPE_LlpRelease VRN_SHAPE_ListenerRelease
