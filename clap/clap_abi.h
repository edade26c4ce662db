/*
 * Declares tables of C function pointers and plain data structs through which a host and the
 * plug-in call each other; nothing here runs except the version test and the compile-time checks.
 * A host starts at PluginEntry, asks getFactory for a factory by string id, and has that factory
 * create a Plugin for its Host. Each side then asks the other for extension tables by id through
 * getExtension, which returns an untyped pointer, so id and struct must be paired correctly by
 * hand. Audio and parameter events travel through Process, whose event lists hold structs that
 * begin with an EventHeader. Instance functions take their own table as first argument, and its
 * data pointer leads to the implementation's state.
 */
#pragma once

// The part of the CLAP 1.2 C ABI this plug-in speaks, declared under our own
// names. Every struct here must have the layout a host compiled against the
// published headers expects, so each is pinned by the size and offset checks at
// the end (64-bit Linux and 64-bit Windows share these layouts). The string ids
// and constants are the values hosts compare against.

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
// Part of each function pointer's type below, so the functions stored in the tables must be
// declared with it too. 64-bit Windows has one ordinary C convention and ignores the keyword.
#define PLOMIR_CLAP_CALL __cdecl
#else
#define PLOMIR_CLAP_CALL
#endif

namespace plomir::clap {

// Twelve bytes with 4-byte alignment: where a pointer follows it, as in Host and Plugin, four
// bytes of padding put that pointer at offset 16.
struct Version {
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
};
// The interface version announced to the other side, not the plug-in's own release. Minor and
// revision play no part in versionCompatible: 1.0.0 passes, 0.9.0 does not.
inline constexpr Version kVersion = {1, 2, 10};
// Hosts and plug-ins of any 1.x release understand each other.
constexpr bool versionCompatible(const Version& v) { return v.major >= 1; }

using Id = uint32_t;
// Stands for "no id", for example in AudioPortInfo::inPlacePair, so no real parameter, port or
// configuration may use it.
inline constexpr Id kInvalidId = 0xFFFFFFFFu;
// Both sizes are part of the binary layout, since the arrays sit inside the structs: in ParamInfo,
// name starts at 16, module at 16 + 256 = 272 and minValue at 272 + 1024 = 1296. The terminating
// null must fit in the size as well.
inline constexpr uint32_t kNameSize = 256;
inline constexpr uint32_t kPathSize = 1024;

// Factory and extension ids.
inline constexpr const char* kPluginFactoryId = "clap.plugin-factory";
inline constexpr const char* kPresetDiscoveryFactoryId = "clap.preset-discovery-factory/2";
// A second name for the same factory. A host may ask under either one, so a lookup has to compare
// with both.
inline constexpr const char* kPresetDiscoveryFactoryIdCompat = "clap.preset-discovery-factory/draft-2";
// Ids arrive as pointers to the host's own strings, so compare the characters, not the addresses.
inline constexpr const char* kExtParams = "clap.params";
inline constexpr const char* kExtState = "clap.state";
inline constexpr const char* kExtAudioPorts = "clap.audio-ports";
inline constexpr const char* kExtAudioPortsConfig = "clap.audio-ports-config";
inline constexpr const char* kExtLatency = "clap.latency";
inline constexpr const char* kExtTail = "clap.tail";
inline constexpr const char* kExtGui = "clap.gui";
inline constexpr const char* kExtTimerSupport = "clap.timer-support";
inline constexpr const char* kExtPosixFdSupport = "clap.posix-fd-support";
inline constexpr const char* kExtThreadCheck = "clap.thread-check";
inline constexpr const char* kExtPresetLoad = "clap.preset-load/2";
// The older name of the preset-load extension, answered with the same table as kExtPresetLoad. Its
// suffix is built differently, so one id cannot be derived from the other by swapping the ending.
inline constexpr const char* kExtPresetLoadCompat = "clap.preset-load.draft/2";

// Values for the port type fields of AudioPortInfo and AudioPortsConfig. They must agree with the
// channel count beside them: one for mono, two for stereo.
inline constexpr const char* kPortMono = "mono";
inline constexpr const char* kPortStereo = "stereo";
// A window id both names the system a GUI is created for and tells which member of the union in
// Window is valid.
inline constexpr const char* kWindowApiX11 = "x11";
inline constexpr const char* kWindowApiWin32 = "win32";

// Entries for PluginDescriptor::features. The stereo and mono texts equal those of the port types
// but describe the plug-in as a whole.
inline constexpr const char* kFeatureAudioEffect = "audio-effect";
inline constexpr const char* kFeatureDistortion = "distortion";
inline constexpr const char* kFeatureStereo = "stereo";
inline constexpr const char* kFeatureMono = "mono";


// The host's side of the connection, handed to createPlugin. The plug-in keeps the pointer to call
// back with, passes it as first argument each time, and leaves hostData alone, as it belongs to
// the host.
struct Host {
  Version clapVersion;
  void* hostData;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  // Returns null for an extension the host lacks, so test the result before calling through it.
  // Not to be called before Plugin::init.
  const void*(PLOMIR_CLAP_CALL* getExtension)(const Host* host, const char* id);
  // The three requests return at once and the host acts later: a restart comes as deactivate and
  // activate, a callback as Plugin::onMainThread.
  void(PLOMIR_CLAP_CALL* requestRestart)(const Host* host);
  void(PLOMIR_CLAP_CALL* requestProcess)(const Host* host);
  void(PLOMIR_CLAP_CALL* requestCallback)(const Host* host);
};


// Type numbers have meaning only within their space. Check spaceId against this before reading
// type, or a foreign event numbered 5 would be taken for a parameter value.
inline constexpr uint16_t kCoreEventSpace = 0;

enum EventFlags : uint32_t {
  kEventIsLive = 1u << 0,
  kEventDontRecord = 1u << 1,
};

// Sixteen bits wide to match EventHeader::type. The number decides which struct the header may be
// cast to: 5 is EventParamValue, 6 EventParamMod, 7 and 8 both EventParamGesture.
enum EventType : uint16_t {
  kEventNoteOn = 0,
  kEventNoteOff = 1,
  kEventNoteChoke = 2,
  kEventNoteEnd = 3,
  kEventNoteExpression = 4,
  kEventParamValue = 5,
  kEventParamMod = 6,
  kEventParamGestureBegin = 7,
  kEventParamGestureEnd = 8,
  kEventTransport = 9,
  kEventMidi = 10,
  kEventMidiSysex = 11,
  kEventMidi2 = 12,
};

// Must stay the first member of each event struct: lists hand out header pointers, and the cast to
// the full event relies on both sharing one address. An event of unknown type can be skipped
// without looking past the header.
struct EventHeader {
  uint32_t size;  // of the whole event, header included
  uint32_t time;  // frame within the block
  uint16_t spaceId;
  uint16_t type;
  uint32_t flags;
};

// Sets a parameter to a new plain value, in the range given by its ParamInfo, from frame
// header.time on.
struct EventParamValue {
  EventHeader header;
  Id paramId;
  // The pointer the plug-in gave out in ParamInfo::cookie, returned to spare a lookup. It may be
  // null, and then paramId has to find the parameter.
  void* cookie;
  // This and the next three fields narrow the event to certain notes; -1 matches anything, so a
  // change for the whole plug-in has -1 in all four.
  int32_t noteId;
  int16_t portIndex;
  int16_t channel;
  int16_t key;
  double value;
};

// Has the same layout as EventParamValue, but amount is an offset on top of the parameter's value
// and must not overwrite it. Nothing but header.type tells the two apart.
struct EventParamMod {
  EventHeader header;
  Id paramId;
  void* cookie;
  int32_t noteId;
  int16_t portIndex;
  int16_t channel;
  int16_t key;
  double amount;
};

// Brackets a user's drag of one control, so that a host recording automation knows when it starts
// and ends. Each begin needs a matching end for the same paramId.
struct EventParamGesture {
  EventHeader header;
  Id paramId;
};

// A list read by index from 0 to size - 1, with events sorted by time. That order lets a process
// call render up to an event's frame, apply it and go on.
struct InputEvents {
  void* ctx;
  uint32_t(PLOMIR_CLAP_CALL* size)(const InputEvents* list);
  const EventHeader*(PLOMIR_CLAP_CALL* get)(const InputEvents* list, uint32_t index);
};

struct OutputEvents {
  void* ctx;
  // Returns false if the event was not taken, for instance when the list is full. Events are to be
  // pushed in order of time.
  bool(PLOMIR_CLAP_CALL* tryPush)(const OutputEvents* list, const EventHeader* event);
};


// One port's channels. Either data32 or data64 holds channelCount channel pointers, depending on
// the sample size in use; the other may be null, so test before indexing.
struct AudioBuffer {
  float** data32;
  double** data64;
  uint32_t channelCount;
  uint32_t latency;
  // Bit n set means channel n holds one value throughout the block: 0b11 marks both channels of a
  // stereo port. Constant need not mean silent, and the samples must still be written in full.
  uint64_t constantMask;
};

// Results of Plugin::process. Zero is the error, so a function that falls back to returning 0
// reports failure. The later values let the host stop calling: once the input is quiet, after the
// tail, or until new input or events come.
enum ProcessStatus : int32_t {
  kProcessError = 0,
  kProcessContinue = 1,
  kProcessContinueIfNotQuiet = 2,
  kProcessTail = 3,
  kProcessSleep = 4,
};

// The arguments of one process call. The two buffer pointers are arrays with one AudioBuffer per
// port, of the lengths given by the counts, in the order in which PluginAudioPorts lists the
// ports.
struct Process {
  // A running frame counter for the host's stream, or -1 if the host has none.
  int64_t steadyTime;
  uint32_t framesCount;
  // Null when the host runs freely without a transport.
  const void* transport;
  const AudioBuffer* audioInputs;
  AudioBuffer* audioOutputs;
  uint32_t audioInputsCount;
  uint32_t audioOutputsCount;
  const InputEvents* inEvents;
  const OutputEvents* outEvents;
};


// Holds pointers, not text, so the strings and the features array must outlive the descriptor's
// use by the host. Here clapVersion is the interface's and version the plug-in's own.
struct PluginDescriptor {
  Version clapVersion;
  const char* id;
  const char* name;
  const char* vendor;
  const char* url;
  const char* manualUrl;
  const char* supportUrl;
  const char* version;
  const char* description;
  const char* const* features;  // null-terminated
};

// One instance. Calls nest: init, activate, startProcessing, any number of process calls,
// stopProcessing, deactivate, destroy. pluginData is how the functions find their instance, and
// the host does not touch it.
struct Plugin {
  const PluginDescriptor* desc;
  void* pluginData;
  bool(PLOMIR_CLAP_CALL* init)(const Plugin* plugin);
  void(PLOMIR_CLAP_CALL* destroy)(const Plugin* plugin);
  // The rate and the frame bounds hold until deactivate, so buffers sized for maxFrames here
  // suffice for the later process calls. Allocation belongs here, not in startProcessing, which
  // runs on the audio thread.
  bool(PLOMIR_CLAP_CALL* activate)(const Plugin* plugin, double sampleRate, uint32_t minFrames, uint32_t maxFrames);
  void(PLOMIR_CLAP_CALL* deactivate)(const Plugin* plugin);
  bool(PLOMIR_CLAP_CALL* startProcessing)(const Plugin* plugin);
  void(PLOMIR_CLAP_CALL* stopProcessing)(const Plugin* plugin);
  void(PLOMIR_CLAP_CALL* reset)(const Plugin* plugin);
  // Returns a ProcessStatus, whose underlying type is also int32_t, so the enumerators convert
  // without a cast.
  int32_t(PLOMIR_CLAP_CALL* process)(const Plugin* plugin, const Process* process);
  const void*(PLOMIR_CLAP_CALL* getExtension)(const Plugin* plugin, const char* id);
  void(PLOMIR_CLAP_CALL* onMainThread)(const Plugin* plugin);
};

// Descriptors are listed by index, but createPlugin goes by the descriptor's id string and returns
// null for an unknown one.
struct PluginFactory {
  uint32_t(PLOMIR_CLAP_CALL* getPluginCount)(const PluginFactory* factory);
  const PluginDescriptor*(PLOMIR_CLAP_CALL* getPluginDescriptor)(const PluginFactory* factory, uint32_t index);
  const Plugin*(PLOMIR_CLAP_CALL* createPlugin)(const PluginFactory* factory, const Host* host, const char* pluginId);
};

// The library's first point of contact. Its functions take no table argument, so what they set up
// is shared by all instances in the process: init precedes getFactory, and deinit comes last.
struct PluginEntry {
  Version clapVersion;
  bool(PLOMIR_CLAP_CALL* init)(const char* pluginPath);
  void(PLOMIR_CLAP_CALL* deinit)();
  const void*(PLOMIR_CLAP_CALL* getFactory)(const char* factoryId);
};


// Bits to combine in ParamInfo::flags: a stepped, automatable bypass switch is 1 + 16 + 32 = 49.
// The numbering has gaps, so a new flag needs its published bit, not the next free one.
enum ParamFlags : uint32_t {
  kParamIsStepped = 1u << 0,
  kParamIsPeriodic = 1u << 1,
  kParamIsHidden = 1u << 2,
  kParamIsReadonly = 1u << 3,
  kParamIsBypass = 1u << 4,
  kParamIsAutomatable = 1u << 5,
  kParamIsModulatable = 1u << 10,
  kParamRequiresProcess = 1u << 15,
  kParamIsEnum = 1u << 16,
};

// Filled in by the plug-in in memory the host provides. The id must stay the same between
// releases, as hosts store automation under it, while a parameter's index may change.
struct ParamInfo {
  Id id;
  uint32_t flags;
  void* cookie;
  char name[kNameSize];
  char module[kPathSize];
  double minValue;
  double maxValue;
  double defaultValue;
};

// getInfo takes an index below count; the other per-parameter functions take the id found there.
// Mixing the two goes unnoticed by the compiler, as both are uint32_t.
struct PluginParams {
  uint32_t(PLOMIR_CLAP_CALL* count)(const Plugin* plugin);
  bool(PLOMIR_CLAP_CALL* getInfo)(const Plugin* plugin, uint32_t index, ParamInfo* info);
  bool(PLOMIR_CLAP_CALL* getValue)(const Plugin* plugin, Id id, double* value);
  // The text with its terminating null has to fit in capacity bytes.
  bool(PLOMIR_CLAP_CALL* valueToText)(const Plugin* plugin, Id id, double value, char* out, uint32_t capacity);
  bool(PLOMIR_CLAP_CALL* textToValue)(const Plugin* plugin, Id id, const char* text, double* value);
  // Carries parameter events in and out when no process call does so, and must not run at the same
  // time as process.
  void(PLOMIR_CLAP_CALL* flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};

// Says how much the host has to read again. Values and text may change at any time;
// kParamRescanAll covers changes such as added or removed parameters and needs a deactivated
// plug-in.
enum ParamRescanFlags : uint32_t {
  kParamRescanValues = 1u << 0,
  kParamRescanText = 1u << 1,
  kParamRescanInfo = 1u << 2,
  kParamRescanAll = 1u << 3,
};

struct HostParams {
  void(PLOMIR_CLAP_CALL* rescan)(const Host* host, uint32_t flags);
  void(PLOMIR_CLAP_CALL* clear)(const Host* host, Id id, uint32_t flags);
  void(PLOMIR_CLAP_CALL* requestFlush)(const Host* host);
};


enum AudioPortFlags : uint32_t {
  kAudioPortIsMain = 1u << 0,
  kAudioPortSupports64Bits = 1u << 1,
  kAudioPortPrefers64Bits = 1u << 2,
  kAudioPortRequiresCommonSampleSize = 1u << 3,
};

struct AudioPortInfo {
  Id id;
  char name[kNameSize];
  uint32_t flags;
  uint32_t channelCount;
  const char* portType;
  // The id of a port on the opposite side that may share this one's buffer, or kInvalidId. With a
  // pair set, input and output may be the same memory, so each input sample must be read before
  // its output is written.
  Id inPlacePair;
};

// Inputs and outputs are indexed separately, each from 0.
struct PluginAudioPorts {
  uint32_t(PLOMIR_CLAP_CALL* count)(const Plugin* plugin, bool isInput);
  bool(PLOMIR_CLAP_CALL* get)(const Plugin* plugin, uint32_t index, bool isInput, AudioPortInfo* info);
};

// One complete arrangement of ports, such as mono or stereo throughout. The channel count and type
// of a main port have meaning only if its bool is true.
struct AudioPortsConfig {
  Id id;
  char name[kNameSize];
  uint32_t inputPortCount;
  uint32_t outputPortCount;
  bool hasMainInput;
  uint32_t mainInputChannelCount;
  const char* mainInputPortType;
  bool hasMainOutput;
  uint32_t mainOutputChannelCount;
  const char* mainOutputPortType;
};

struct PluginAudioPortsConfig {
  uint32_t(PLOMIR_CLAP_CALL* count)(const Plugin* plugin);
  bool(PLOMIR_CLAP_CALL* get)(const Plugin* plugin, uint32_t index, AudioPortsConfig* config);
  // Takes a configuration's id, not its index, and needs a deactivated plug-in. After success the
  // host reads the ports again.
  bool(PLOMIR_CLAP_CALL* select)(const Plugin* plugin, Id configId);
};


// Latency and tail are both counted in frames, so the same time in seconds gives other numbers at
// another sample rate.
struct PluginLatency {
  uint32_t(PLOMIR_CLAP_CALL* get)(const Plugin* plugin);
};

struct PluginTail {
  uint32_t(PLOMIR_CLAP_CALL* get)(const Plugin* plugin);
};


// read: bytes read, 0 at the end, -1 on error. write: bytes written, -1 on error.
struct InputStream {
  void* ctx;
  // May deliver fewer bytes than asked without being at the end: if 100 are wanted and 60 come,
  // ask again for 40. Only 0 means the end.
  int64_t(PLOMIR_CLAP_CALL* read)(const InputStream* stream, void* buffer, uint64_t size);
};

struct OutputStream {
  void* ctx;
  // May take just part of the data, so the caller repeats with the rest until all is written or -1
  // comes back.
  int64_t(PLOMIR_CLAP_CALL* write)(const OutputStream* stream, const void* buffer, uint64_t size);
};

struct PluginState {
  bool(PLOMIR_CLAP_CALL* save)(const Plugin* plugin, const OutputStream* stream);
  bool(PLOMIR_CLAP_CALL* load)(const Plugin* plugin, const InputStream* stream);
};

struct HostState {
  void(PLOMIR_CLAP_CALL* markDirty)(const Host* host);
};


struct Window {
  const char* api;
  union {
    void* cocoa;
    // Eight bytes on 64-bit Linux but four on 64-bit Windows. The pointers beside it keep the
    // union at eight on both.
    unsigned long x11;
    void* win32;
    void* ptr;
  };
};

struct GuiResizeHints {
  bool canResizeHorizontally;
  bool canResizeVertically;
  bool preserveAspectRatio;
  uint32_t aspectRatioWidth;
  uint32_t aspectRatioHeight;
};

// create comes first and destroy last, with scale, size and parent set between them before show.
// An embedded window gets setParent, a floating one setTransient.
struct PluginGui {
  bool(PLOMIR_CLAP_CALL* isApiSupported)(const Plugin* plugin, const char* api, bool isFloating);
  bool(PLOMIR_CLAP_CALL* getPreferredApi)(const Plugin* plugin, const char** api, bool* isFloating);
  bool(PLOMIR_CLAP_CALL* create)(const Plugin* plugin, const char* api, bool isFloating);
  void(PLOMIR_CLAP_CALL* destroy)(const Plugin* plugin);
  bool(PLOMIR_CLAP_CALL* setScale)(const Plugin* plugin, double scale);
  bool(PLOMIR_CLAP_CALL* getSize)(const Plugin* plugin, uint32_t* width, uint32_t* height);
  bool(PLOMIR_CLAP_CALL* canResize)(const Plugin* plugin);
  bool(PLOMIR_CLAP_CALL* getResizeHints)(const Plugin* plugin, GuiResizeHints* hints);
  // Both pointers are read and written: the host passes a wished size and gets back the nearest
  // one the GUI can take, for use in setSize.
  bool(PLOMIR_CLAP_CALL* adjustSize)(const Plugin* plugin, uint32_t* width, uint32_t* height);
  bool(PLOMIR_CLAP_CALL* setSize)(const Plugin* plugin, uint32_t width, uint32_t height);
  bool(PLOMIR_CLAP_CALL* setParent)(const Plugin* plugin, const Window* window);
  bool(PLOMIR_CLAP_CALL* setTransient)(const Plugin* plugin, const Window* window);
  void(PLOMIR_CLAP_CALL* suggestTitle)(const Plugin* plugin, const char* title);
  bool(PLOMIR_CLAP_CALL* show)(const Plugin* plugin);
  bool(PLOMIR_CLAP_CALL* hide)(const Plugin* plugin);
};

struct HostGui {
  void(PLOMIR_CLAP_CALL* resizeHintsChanged)(const Host* host);
  bool(PLOMIR_CLAP_CALL* requestResize)(const Host* host, uint32_t width, uint32_t height);
  bool(PLOMIR_CLAP_CALL* requestShow)(const Host* host);
  bool(PLOMIR_CLAP_CALL* requestHide)(const Host* host);
  void(PLOMIR_CLAP_CALL* closed)(const Host* host, bool wasDestroyed);
};


struct PluginTimerSupport {
  void(PLOMIR_CLAP_CALL* onTimer)(const Plugin* plugin, Id timerId);
};

// registerTimer writes the new id through timerId. The same id comes back in onTimer, which is how
// several timers are told apart, and ends the timer in unregisterTimer.
struct HostTimerSupport {
  bool(PLOMIR_CLAP_CALL* registerTimer)(const Host* host, uint32_t periodMs, Id* timerId);
  bool(PLOMIR_CLAP_CALL* unregisterTimer)(const Host* host, Id timerId);
};

enum PosixFdFlags : uint32_t {
  kPosixFdRead = 1u << 0,
  kPosixFdWrite = 1u << 1,
  kPosixFdError = 1u << 2,
};

struct PluginPosixFdSupport {
  void(PLOMIR_CLAP_CALL* onFd)(const Plugin* plugin, int fd, uint32_t flags);
};

struct HostPosixFdSupport {
  bool(PLOMIR_CLAP_CALL* registerFd)(const Host* host, int fd, uint32_t flags);
  bool(PLOMIR_CLAP_CALL* modifyFd)(const Host* host, int fd, uint32_t flags);
  bool(PLOMIR_CLAP_CALL* unregisterFd)(const Host* host, int fd);
};

struct HostThreadCheck {
  bool(PLOMIR_CLAP_CALL* isMainThread)(const Host* host);
  bool(PLOMIR_CLAP_CALL* isAudioThread)(const Host* host);
};


enum PresetLocationKind : uint32_t {
  kPresetLocationFile = 0,
  kPresetLocationPlugin = 1,  // presets inside the plug-in itself; location is null
};

enum PresetFlags : uint32_t {
  kPresetIsFactoryContent = 1u << 0,
  kPresetIsUserContent = 1u << 1,
  kPresetIsDemoContent = 1u << 2,
  kPresetIsFavorite = 1u << 3,
};

// loadKey picks one preset where a location holds several. The outcome is reported through
// HostPresetLoad with the same kind, location and key, so that the host can match it to its
// request.
struct PluginPresetLoad {
  bool(PLOMIR_CLAP_CALL* fromLocation)(const Plugin* plugin, uint32_t kind, const char* location,
                                       const char* loadKey);
};

struct HostPresetLoad {
  void(PLOMIR_CLAP_CALL* onError)(const Host* host, uint32_t kind, const char* location, const char* loadKey,
                                  int32_t osError, const char* message);
  void(PLOMIR_CLAP_CALL* loaded)(const Host* host, uint32_t kind, const char* location, const char* loadKey);
};

struct UniversalPluginId {
  const char* abi;
  const char* id;
};

using Timestamp = uint64_t;
inline constexpr Timestamp kTimestampUnknown = 0;

// Calls depend on order: beginPreset opens a preset and the details that follow belong to it until
// the next beginPreset. If that returns false, the provider should stop.
struct PresetMetadataReceiver {
  void* receiverData;
  void(PLOMIR_CLAP_CALL* onError)(const PresetMetadataReceiver* r, int32_t osError, const char* message);
  bool(PLOMIR_CLAP_CALL* beginPreset)(const PresetMetadataReceiver* r, const char* name, const char* loadKey);
  void(PLOMIR_CLAP_CALL* addPluginId)(const PresetMetadataReceiver* r, const UniversalPluginId* id);
  void(PLOMIR_CLAP_CALL* setSoundpackId)(const PresetMetadataReceiver* r, const char* id);
  void(PLOMIR_CLAP_CALL* setFlags)(const PresetMetadataReceiver* r, uint32_t flags);
  void(PLOMIR_CLAP_CALL* addCreator)(const PresetMetadataReceiver* r, const char* creator);
  void(PLOMIR_CLAP_CALL* setDescription)(const PresetMetadataReceiver* r, const char* description);
  void(PLOMIR_CLAP_CALL* setTimestamps)(const PresetMetadataReceiver* r, Timestamp created, Timestamp modified);
  void(PLOMIR_CLAP_CALL* addFeature)(const PresetMetadataReceiver* r, const char* feature);
  void(PLOMIR_CLAP_CALL* addExtraInfo)(const PresetMetadataReceiver* r, const char* key, const char* value);
};

struct PresetFiletype {
  const char* name;
  const char* description;
  const char* fileExtension;
};

struct PresetLocation {
  uint32_t flags;
  const char* name;
  uint32_t kind;
  const char* location;
};

struct PresetSoundpack {
  uint32_t flags;
  const char* id;
  const char* name;
  const char* description;
  const char* homepageUrl;
  const char* vendor;
  const char* imagePath;
  Timestamp releaseTimestamp;
};

struct PresetProviderDescriptor {
  Version clapVersion;
  const char* id;
  const char* name;
  const char* vendor;
};

// During init the provider declares its locations to the PresetIndexer it was created with; the
// host then calls getMetadata for them and gets the presets through the receiver.
struct PresetProvider {
  const PresetProviderDescriptor* desc;
  void* providerData;
  bool(PLOMIR_CLAP_CALL* init)(const PresetProvider* provider);
  void(PLOMIR_CLAP_CALL* destroy)(const PresetProvider* provider);
  bool(PLOMIR_CLAP_CALL* getMetadata)(const PresetProvider* provider, uint32_t kind, const char* location,
                                      const PresetMetadataReceiver* receiver);
  const void*(PLOMIR_CLAP_CALL* getExtension)(const PresetProvider* provider, const char* id);
};

struct PresetIndexer {
  Version clapVersion;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  void* indexerData;
  bool(PLOMIR_CLAP_CALL* declareFiletype)(const PresetIndexer* indexer, const PresetFiletype* filetype);
  bool(PLOMIR_CLAP_CALL* declareLocation)(const PresetIndexer* indexer, const PresetLocation* location);
  bool(PLOMIR_CLAP_CALL* declareSoundpack)(const PresetIndexer* indexer, const PresetSoundpack* soundpack);
  const void*(PLOMIR_CLAP_CALL* getExtension)(const PresetIndexer* indexer, const char* id);
};

struct PresetDiscoveryFactory {
  uint32_t(PLOMIR_CLAP_CALL* count)(const PresetDiscoveryFactory* factory);
  const PresetProviderDescriptor*(PLOMIR_CLAP_CALL* getDescriptor)(const PresetDiscoveryFactory* factory,
                                                                   uint32_t index);
  const PresetProvider*(PLOMIR_CLAP_CALL* create)(const PresetDiscoveryFactory* factory,
                                                  const PresetIndexer* indexer, const char* providerId);
};


// LP64 Linux and LLP64 Windows agree on every one of these layouts.
static_assert(sizeof(void*) == 8, "the layouts below are those of 64-bit targets");
// The offsets below count on one-byte bools: in AudioPortsConfig, hasMainInput at 268 is followed
// by three bytes of padding before the channel count at 272.
static_assert(sizeof(bool) == 1 && sizeof(double) == 8);

static_assert(sizeof(Version) == 12);
static_assert(sizeof(Host) == 88 && offsetof(Host, hostData) == 16 && offsetof(Host, getExtension) == 56 &&
              offsetof(Host, requestCallback) == 80);
static_assert(sizeof(EventHeader) == 16 && offsetof(EventHeader, time) == 4 && offsetof(EventHeader, spaceId) == 8 &&
              offsetof(EventHeader, type) == 10 && offsetof(EventHeader, flags) == 12);
// Two gaps are pinned here: paramId ends at 20 and cookie needs 24, and key ends at 42 while value
// needs 48.
static_assert(sizeof(EventParamValue) == 56 && offsetof(EventParamValue, paramId) == 16 &&
              offsetof(EventParamValue, cookie) == 24 && offsetof(EventParamValue, noteId) == 32 &&
              offsetof(EventParamValue, portIndex) == 36 && offsetof(EventParamValue, channel) == 38 &&
              offsetof(EventParamValue, key) == 40 && offsetof(EventParamValue, value) == 48);
static_assert(sizeof(EventParamMod) == 56 && offsetof(EventParamMod, amount) == 48);
// No member needs more than 4-byte alignment, so the size stays 16 + 4 = 20 without padding at the
// end.
static_assert(sizeof(EventParamGesture) == 20 && offsetof(EventParamGesture, paramId) == 16);
static_assert(sizeof(InputEvents) == 24 && sizeof(OutputEvents) == 16);
static_assert(sizeof(AudioBuffer) == 32 && offsetof(AudioBuffer, channelCount) == 16 &&
              offsetof(AudioBuffer, latency) == 20 && offsetof(AudioBuffer, constantMask) == 24);
static_assert(sizeof(Process) == 64 && offsetof(Process, framesCount) == 8 && offsetof(Process, transport) == 16 &&
              offsetof(Process, audioInputs) == 24 && offsetof(Process, audioOutputs) == 32 &&
              offsetof(Process, audioInputsCount) == 40 && offsetof(Process, audioOutputsCount) == 44 &&
              offsetof(Process, inEvents) == 48 && offsetof(Process, outEvents) == 56);
static_assert(sizeof(PluginDescriptor) == 88 && offsetof(PluginDescriptor, id) == 16 &&
              offsetof(PluginDescriptor, version) == 64 && offsetof(PluginDescriptor, features) == 80);
static_assert(sizeof(Plugin) == 96 && offsetof(Plugin, init) == 16 && offsetof(Plugin, activate) == 32 &&
              offsetof(Plugin, reset) == 64 && offsetof(Plugin, process) == 72 &&
              offsetof(Plugin, getExtension) == 80 && offsetof(Plugin, onMainThread) == 88);
static_assert(sizeof(PluginFactory) == 24);
static_assert(sizeof(PluginEntry) == 40 && offsetof(PluginEntry, init) == 16 && offsetof(PluginEntry, deinit) == 24 &&
              offsetof(PluginEntry, getFactory) == 32);
static_assert(sizeof(ParamInfo) == 1320 && offsetof(ParamInfo, cookie) == 8 && offsetof(ParamInfo, name) == 16 &&
              offsetof(ParamInfo, module) == 272 && offsetof(ParamInfo, minValue) == 1296 &&
              offsetof(ParamInfo, maxValue) == 1304 && offsetof(ParamInfo, defaultValue) == 1312);
static_assert(sizeof(PluginParams) == 48 && offsetof(PluginParams, flush) == 40);
static_assert(sizeof(HostParams) == 24);
static_assert(sizeof(AudioPortInfo) == 288 && offsetof(AudioPortInfo, name) == 4 &&
              offsetof(AudioPortInfo, flags) == 260 && offsetof(AudioPortInfo, channelCount) == 264 &&
              offsetof(AudioPortInfo, portType) == 272 && offsetof(AudioPortInfo, inPlacePair) == 280);
static_assert(sizeof(PluginAudioPorts) == 16);
static_assert(sizeof(AudioPortsConfig) == 304 && offsetof(AudioPortsConfig, inputPortCount) == 260 &&
              offsetof(AudioPortsConfig, hasMainInput) == 268 &&
              offsetof(AudioPortsConfig, mainInputChannelCount) == 272 &&
              offsetof(AudioPortsConfig, mainInputPortType) == 280 && offsetof(AudioPortsConfig, hasMainOutput) == 288 &&
              offsetof(AudioPortsConfig, mainOutputChannelCount) == 292 &&
              offsetof(AudioPortsConfig, mainOutputPortType) == 296);
static_assert(sizeof(PluginAudioPortsConfig) == 24);
static_assert(sizeof(InputStream) == 16 && sizeof(OutputStream) == 16 && sizeof(PluginState) == 16);
static_assert(sizeof(Window) == 16 && offsetof(Window, x11) == 8 && offsetof(Window, win32) == 8);
static_assert(sizeof(GuiResizeHints) == 12 && offsetof(GuiResizeHints, preserveAspectRatio) == 2 &&
              offsetof(GuiResizeHints, aspectRatioWidth) == 4 && offsetof(GuiResizeHints, aspectRatioHeight) == 8);
// Fifteen pointers of 8 bytes make 120. Swapping two entries of equal size would pass the size
// check, which is why offsets are tested too.
static_assert(sizeof(PluginGui) == 120 && offsetof(PluginGui, setScale) == 32 && offsetof(PluginGui, setParent) == 80 &&
              offsetof(PluginGui, hide) == 112);
static_assert(sizeof(HostGui) == 40);
static_assert(sizeof(HostTimerSupport) == 16 && sizeof(HostPosixFdSupport) == 24 && sizeof(HostThreadCheck) == 16);
static_assert(sizeof(HostPresetLoad) == 16 && sizeof(UniversalPluginId) == 16);
static_assert(sizeof(PresetMetadataReceiver) == 88 && offsetof(PresetMetadataReceiver, beginPreset) == 16 &&
              offsetof(PresetMetadataReceiver, addExtraInfo) == 80);
static_assert(sizeof(PresetFiletype) == 24);
static_assert(sizeof(PresetLocation) == 32 && offsetof(PresetLocation, name) == 8 && offsetof(PresetLocation, kind) == 16 &&
              offsetof(PresetLocation, location) == 24);
static_assert(sizeof(PresetSoundpack) == 64 && offsetof(PresetSoundpack, releaseTimestamp) == 56);
static_assert(sizeof(PresetProviderDescriptor) == 40 && offsetof(PresetProviderDescriptor, id) == 16);
static_assert(sizeof(PresetProvider) == 48 && offsetof(PresetProvider, getMetadata) == 32);
static_assert(sizeof(PresetIndexer) == 88 && offsetof(PresetIndexer, indexerData) == 48 &&
              offsetof(PresetIndexer, declareFiletype) == 56 && offsetof(PresetIndexer, getExtension) == 80);
static_assert(sizeof(PresetDiscoveryFactory) == 24);

}  // namespace plomir::clap
