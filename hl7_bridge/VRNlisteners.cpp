/*
 * Builds two tables from the event-kind list, each indexed by VRNeventKind in list order: one
 * holds the listener method and its signature, the other what happens when that method is missing.
 */
#include "hl7_bridge/VRNlisteners.h"

namespace {

#define VRN_EVENT_METHOD(Name, Method, Signature, Missing, Unit, Args, Register) {Method, Signature},
const JNIeventKind ListenerMethods[] = {VRN_EVENT_KINDS(VRN_EVENT_METHOD)};
#undef VRN_EVENT_METHOD
#define VRN_EVENT_MISSING(Name, Method, Signature, Missing, Unit, Args, Register) JNImissingMethod::Missing,
const JNImissingMethod MissingMethod[] = {VRN_EVENT_KINDS(VRN_EVENT_MISSING)};
#undef VRN_EVENT_MISSING

}  // namespace

JNIlistenerRegistry& VRNlisteners() { return JNIkeptRegistry<ListenerMethods>(); }

// The kind indexes MissingMethod directly, so it must be a value of VRNeventKind.
jmethodID VRNeventMethod(JNIEnv* env, const JNIlistenerRegistry::Share& listener, VRNeventKind kind) {
  return JNIeventMethod(env, listener, kind, MissingMethod[kind]);
}
