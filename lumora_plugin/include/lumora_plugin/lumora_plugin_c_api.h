/*
 * The thermal-printer plug-in's whole interface to its host, in plain C so that any host can
 * load the library at run time and register it.
 *
 * A host loads the library, looks up LumoraPluginCApiRegisterWithRegistrar and calls it once
 * with a registrar. During that call the plug-in installs a method-call handler on the channel
 * "dev.velmor.lumora" and a stream handler on "dev.velmor.lumora/discovery" through the
 * registrar's messenger, and hands the plug-in object to the registrar. When the host releases
 * the registrar it calls the destroy function it was given, once, and calls no handler after it.
 *
 * Every call reaches the plug-in on the host's one platform thread. A method call is answered
 * exactly once, before the handler returns, through one of the result's three functions.
 * Pointers handed to a handler (names, arguments, texts of an answer) are valid only during
 * that call.
 */
#ifndef LUMORA_PLUGIN_C_API_H_
#define LUMORA_PLUGIN_C_API_H_

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(LUMORA_PLUGIN_BUILDING)
#define LUMORA_PLUGIN_EXPORT __declspec(dllexport)
#else
#define LUMORA_PLUGIN_EXPORT __declspec(dllimport)
#endif
#else
#define LUMORA_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The value kinds of the channels' standard codec. */
typedef enum LumoraValueType {
  kLumoraNull = 0,
  kLumoraBool = 1,
  kLumoraInt32 = 2,
  kLumoraInt64 = 3,
  kLumoraDouble = 4,
  kLumoraString = 5,     /* UTF-8 bytes in data, size of them in size; not terminated */
  kLumoraUint8List = 6,  /* uint8_t elements in data */
  kLumoraInt32List = 7,  /* int32_t elements in data */
  kLumoraInt64List = 8,  /* int64_t elements in data */
  kLumoraDoubleList = 9, /* double elements in data */
  kLumoraList = 10,      /* size values in items */
  kLumoraMap = 11        /* size entries in entries */
} LumoraValueType;

typedef struct LumoraValue LumoraValue;
typedef struct LumoraMapEntry LumoraMapEntry;

struct LumoraValue {
  LumoraValueType type;
  int32_t bool_value;            /* kLumoraBool: 0 or 1 */
  int64_t int_value;             /* kLumoraInt32 and kLumoraInt64 */
  double double_value;           /* kLumoraDouble */
  const void* data;              /* strings and typed lists */
  size_t size;                   /* bytes of a string; elements of a typed list, list or map */
  const LumoraValue* items;      /* kLumoraList */
  const LumoraMapEntry* entries; /* kLumoraMap */
};

struct LumoraMapEntry {
  LumoraValue key;
  LumoraValue value;
};

/* How a method call is answered: exactly one of the three, once. */
typedef struct LumoraMethodResult {
  void* context;
  void (*success)(void* context, const LumoraValue* value);
  /* code and message are null-terminated UTF-8; details may be a null value */
  void (*error)(void* context, const char* code, const char* message, const LumoraValue* details);
  void (*not_implemented)(void* context);
} LumoraMethodResult;

typedef void (*LumoraMethodCallHandler)(const char* method, const LumoraValue* arguments,
                                        const LumoraMethodResult* result, void* user_data);

/* Where a stream's events would go while it is listened to. */
typedef struct LumoraEventSink {
  void* context;
  void (*success)(void* context, const LumoraValue* event);
  void (*error)(void* context, const char* code, const char* message, const LumoraValue* details);
  void (*end_of_stream)(void* context);
} LumoraEventSink;

/* A refused listen or cancel: texts owned by the plug-in, valid while it lives. */
typedef struct LumoraStreamError {
  const char* code;
  const char* message;
} LumoraStreamError;

/* Each gives 0 when accepted, or non-zero with *error filled in. */
typedef int (*LumoraStreamListenHandler)(const LumoraValue* arguments, const LumoraEventSink* sink,
                                         LumoraStreamError* error, void* user_data);
typedef int (*LumoraStreamCancelHandler)(const LumoraValue* arguments, LumoraStreamError* error,
                                         void* user_data);

typedef struct LumoraMessenger {
  void* context;
  void (*set_method_call_handler)(void* context, const char* channel, LumoraMethodCallHandler handler,
                                  void* user_data);
  void (*set_stream_handler)(void* context, const char* channel, LumoraStreamListenHandler listen,
                             LumoraStreamCancelHandler cancel, void* user_data);
} LumoraMessenger;

typedef struct LumoraPluginRegistrar {
  void* context;
  const LumoraMessenger* messenger;
  /* Takes ownership of a plug-in object: destroy_plugin(plugin) once, when the registrar goes. */
  void (*add_plugin)(void* context, void* plugin, void (*destroy_plugin)(void* plugin));
} LumoraPluginRegistrar;

typedef LumoraPluginRegistrar* LumoraPluginRegistrarRef;

LUMORA_PLUGIN_EXPORT void LumoraPluginCApiRegisterWithRegistrar(LumoraPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif /* LUMORA_PLUGIN_C_API_H_ */
