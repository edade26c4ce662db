// Writes the LV2 bundle's manifest.ttl, plomir.ttl and presets.ttl from the
// parameter table and the material presets, so that what hosts read without
// loading the binary is what the binary does. Runs at build time.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lv2/lv2_ports.h"
#include "lv2/lv2_ui.h"
#include "module/version.h"
#include "params/param_table.h"
#include "params/value_text.h"

namespace {

using namespace plomir;

// Written at the head of each of the three files, because a Turtle file has to declare the
// prefixes it uses; a prefix that goes unused in one of them is valid.
constexpr const char* kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix owl: <http://www.w3.org/2002/07/owl#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// A float as Turtle reads it back to the same float: the fewest significant
// digits that do, always with a decimal point or an exponent.
std::string number(double v) {
  // Narrowed first, because the loop compares against the float a host will hold, not the double
  // from the table.
  const float f = static_cast<float>(v);
  char text[48];
  // Nine significant digits are enough for any finite float, so the loop ends with an exact text.
  // For 123 the tries are 1e+02, 1.2e+02 and then 123, which matches.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(f));
    if (std::strtof(text, nullptr) == f) break;
  }
  std::string s = text;
  // 5 comes out as 5 and becomes 5.0, while 100 comes out as 1e+02 and stays so. The n in the set
  // keeps a suffix off nan and inf.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// Lower-cases ASCII letters and turns spaces into hyphens, so a preset called Old Tin would end in
// old-tin. Other characters pass unchanged, so names must hold only what a URI allows, and two
// names differing only in case would collide. The manifest and presets.ttl both name presets
// through this function, which keeps their subjects equal.
std::string presetUri(int32_t k) {
  std::string slug;
  for (const char* c = kMaterialPresets[k].name; *c; ++c) {
    slug += *c == ' ' ? '-' : static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
  }
  return std::string(kLv2PresetPrefix) + slug;
}

// Ids past the editable parameters have no row in kParamTable and count as percentages. Null means
// a unit without a mapping here, and the caller then writes no unit line.
const char* unitOf(uint32_t id) {
  const char* u = id < kEditableParamCount ? kParamTable[id].units : "%";
  if (std::strcmp(u, "%") == 0) return "units:pc";
  if (std::strcmp(u, "s") == 0) return "units:s";
  if (std::strcmp(u, "Hz") == 0) return "units:hz";
  if (std::strcmp(u, "dB") == 0) return "units:db";
  return nullptr;
}

// A logarithmic scale cannot include zero, so a parameter added here needs a port minimum above
// zero.
bool isLogarithmic(uint32_t id) {
  return id == kParamRepairTime || id == kParamBodyTune || id == kParamMotionRate;
}

// These ids are written as integer ports from 0 to 1 with OFF and ON labels instead of a float
// range.
bool isSwitch(uint32_t id) {
  return id == kParamHoldShape || id == kParamRepairNow || id == kParamBypass;
}

// Writes one bracketed port description in one of three shapes: the material list, a switch, or a
// continuous value. It ends without a separator, since writePlugin knows whether another port
// follows.
void writeControlPort(FILE* f, uint32_t index, const Lv2Port& port) {
  const uint32_t id = port.paramId;
  const bool input = port.kind == Lv2PortKind::kControlIn;
  std::fprintf(f, "  [\n    a lv2:%s, lv2:ControlPort ;\n", input ? "InputPort" : "OutputPort");
  std::fprintf(f, "    lv2:index %u ;\n    lv2:symbol \"%s\" ;\n    lv2:name \"%s\" ;\n", index, port.symbol,
               port.name);
  if (id == kParamMaterialPreset) {
    std::fprintf(f, "    lv2:minimum 0 ;\n    lv2:maximum %d ;\n    lv2:default 0 ;\n", kPresetCount - 1);
    std::fprintf(f, "    lv2:portProperty lv2:integer, lv2:enumeration ;\n");
    for (int32_t k = 0; k < kPresetCount; ++k) {
      std::fprintf(f, "    lv2:scalePoint [ rdfs:label \"%s\" ; rdf:value %d ] ;\n", kMaterialPresets[k].name, k);
    }
  } else if (isSwitch(id)) {
    // The default is cut at 0.5 so that an integer port gets a whole 0 or 1.
    std::fprintf(f, "    lv2:minimum 0 ;\n    lv2:maximum 1 ;\n    lv2:default %d ;\n",
                 lv2PortDefault(id) >= 0.5 ? 1 : 0);
    std::fprintf(f, "    lv2:portProperty lv2:integer, lv2:toggled, lv2:enumeration%s ;\n",
                 id == kParamRepairNow ? ", pprops:trigger" : "");
    // Hosts read lv2:enabled as 1 for processing and 0 for bypassed, so the port's ON means the
    // effect is running.
    if (id == kParamBypass) std::fprintf(f, "    lv2:designation lv2:enabled ;\n");
    std::fprintf(f, "    lv2:scalePoint [ rdfs:label \"OFF\" ; rdf:value 0 ] ;\n");
    std::fprintf(f, "    lv2:scalePoint [ rdfs:label \"ON\" ; rdf:value 1 ] ;\n");
  } else {
    // Output ports other than the material are meters with a fixed range of 0 to 100.
    // lv2UiPortEvent divides by the same 100, so the two must change together.
    const bool meter = !input;
    std::fprintf(f, "    lv2:minimum %s ;\n    lv2:maximum %s ;\n    lv2:default %s ;\n",
                 number(meter ? 0.0 : lv2PortMinimum(id)).c_str(), number(meter ? 100.0 : lv2PortMaximum(id)).c_str(),
                 number(meter ? 0.0 : lv2PortDefault(id)).c_str());
    if (isLogarithmic(id)) std::fprintf(f, "    lv2:portProperty pprops:logarithmic ;\n");
    if (const char* unit = unitOf(id)) std::fprintf(f, "    units:unit %s ;\n", unit);
  }
  std::fprintf(f, "  ]");
}

// Writes one plug-in's description with its ports in index order. The port list has to come last,
// because the final port's separator is the full stop that closes the whole statement.
void writePlugin(FILE* f, int32_t channels) {
  const bool mono = channels == 1;
  std::fprintf(f, "<%s>\n  a lv2:Plugin, lv2:DistortionPlugin ;\n", mono ? kLv2MonoUri : kLv2StereoUri);
  std::fprintf(f, "  doap:name \"%s\" ;\n", mono ? "PLOMIR Mono" : "PLOMIR");
  std::fprintf(f, "  lv2:minorVersion %d ;\n  lv2:microVersion %d ;\n", PLOMIR_LV2_MINOR_VERSION, PLOMIR_LV2_MICRO_VERSION);
  std::fprintf(f, "  lv2:requiredFeature urid:map ;\n  lv2:optionalFeature lv2:hardRTCapable ;\n");
  std::fprintf(f, "  lv2:extensionData state:interface ;\n");
  std::fprintf(f, "  ui:ui <%s> ;\n", kLv2UiUri);
  std::fprintf(f, "  lv2:port\n");
  const uint32_t count = lv2PortCount(channels);
  for (uint32_t i = 0; i < count; ++i) {
    const Lv2Port& port = lv2Port(channels, i);
    if (port.kind == Lv2PortKind::kAudioIn || port.kind == Lv2PortKind::kAudioOut) {
      std::fprintf(f, "  [\n    a lv2:%s, lv2:AudioPort ;\n    lv2:index %u ;\n    lv2:symbol \"%s\" ;\n"
                      "    lv2:name \"%s\" ;\n  ]",
                   port.kind == Lv2PortKind::kAudioIn ? "InputPort" : "OutputPort", i, port.symbol, port.name);
    } else {
      writeControlPort(f, i, port);
    }
    std::fprintf(f, "%s", i + 1 < count ? ",\n" : " .\n\n");
  }
}

// The editor, for both layouts: embedded in the host's X11 window, driven by
// its idle calls, told the meters and the material picked.
void writeUi(FILE* f) {
  std::fprintf(f, "<%s>\n  a ui:X11UI ;\n", kLv2UiUri);
  std::fprintf(f, "  lv2:requiredFeature ui:idleInterface ;\n");
  std::fprintf(f, "  lv2:optionalFeature ui:parent, ui:resize, ui:touch, opts:options, urid:map ;\n");
  std::fprintf(f, "  lv2:extensionData ui:idleInterface, ui:resize, opts:interface ;\n");
  std::fprintf(f, "  opts:supportedOption ui:scaleFactor ;\n");
  // These must equal the symbols in the port layout. Hosts send a UI the control inputs by
  // default, but outputs only when they are asked for here.
  const char* outputs[] = {"material_preset", "damage", "strain"};
  bool first = true;
  for (const char* plugin : {kLv2StereoUri, kLv2MonoUri}) {
    for (const char* symbol : outputs) {
      // Two plug-ins with three outputs give six entries: the first opens the property and the
      // other five are joined to it by commas.
      std::fprintf(f, "%s", first ? "  ui:portNotification\n" : ",\n");
      std::fprintf(f, "    [ ui:plugin <%s> ; lv2:symbol \"%s\" ; ui:protocol ui:floatProtocol ]", plugin, symbol);
      first = false;
    }
  }
  std::fprintf(f, " .\n\n");
}

void writePresets(FILE* f) {
  for (int32_t k = 0; k < kPresetCount; ++k) {
    const MaterialPreset& preset = kMaterialPresets[k];
    std::fprintf(f, "<%s>\n  a pset:Preset ;\n  lv2:appliesTo <%s>, <%s> ;\n  rdfs:label \"%s\" ;\n",
                 presetUri(k).c_str(), kLv2StereoUri, kLv2MonoUri, preset.name);
    // Mix and Output stay as they are, as with every material pick.
    for (uint32_t i = 0; i < kLv2ControlInCount; ++i) {
      // The stereo layout stands for both plug-ins. Presets address ports by symbol, not index, so
      // the mono layout must use the same symbols.
      const Lv2Port& port = lv2Port(2, lv2FirstControlPort(2) + i);
      if (port.paramId == kParamMix || port.paramId == kParamOutput) continue;
      // Preset tables hold normalized values, while pset:value is in port units, hence the
      // conversion.
      std::fprintf(f, "  lv2:port [ lv2:symbol \"%s\" ; pset:value %s ] ;\n", port.symbol,
                   number(lv2NormalizedToPort(port.paramId, preset.values[port.paramId])).c_str());
    }
    // With no input port for the material, its index travels in the preset as state instead.
    std::fprintf(f, "  state:state [ <%s> \"%d\"^^xsd:int ] .\n\n", kLv2MaterialUri, k);
  }
}

// Writes one file of the bundle, replacing an existing one: which is 0 for the manifest, 1 for the
// plug-in and editor descriptions, and anything else for the presets. The binary names are used by
// the manifest alone.
bool writeFile(const std::string& path, const std::string& binary, const std::string& uiBinary, int which) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "%s", kPrefixes);
  if (which == 0) {
    for (const char* uri : {kLv2StereoUri, kLv2MonoUri}) {
      std::fprintf(f, "<%s>\n  a lv2:Plugin ;\n  lv2:binary <%s> ;\n  rdfs:seeAlso <plomir.ttl> .\n\n", uri,
                   binary.c_str());
    }
    std::fprintf(f, "<%s>\n  a ui:X11UI ;\n  ui:binary <%s> ;\n  rdfs:seeAlso <plomir.ttl> .\n\n", kLv2UiUri,
                 uiBinary.c_str());
    // The manifest names each preset with a pointer to presets.ttl, so hosts can list them before
    // reading their values.
    for (int32_t k = 0; k < kPresetCount; ++k) {
      std::fprintf(f, "<%s>\n  a pset:Preset ;\n  lv2:appliesTo <%s>, <%s> ;\n  rdfs:seeAlso <presets.ttl> .\n\n",
                   presetUri(k).c_str(), kLv2StereoUri, kLv2MonoUri);
    }
  } else if (which == 1) {
    std::fprintf(f, "<%s>\n  a rdf:Property, owl:DatatypeProperty ;\n  rdfs:label \"state chunk\" ;\n"
                    "  rdfs:comment \"Every parameter and the material's shape, as the plug-in saves them.\" ;\n"
                    "  rdfs:range atom:Chunk .\n\n",
                 kLv2ChunkUri);
    writePlugin(f, 2);
    writePlugin(f, 1);
    writeUi(f);
  } else {
    std::fprintf(f, "<%s>\n  a rdf:Property, owl:DatatypeProperty ;\n  rdfs:label \"material\" ;\n"
                    "  rdfs:comment \"The material a preset picks, 0 to 7.\" ;\n  rdfs:range xsd:int .\n\n",
                 kLv2MaterialUri);
    writePresets(f);
  }
  // Closing flushes what is still buffered, so a failure at that point, such as a full disk, is
  // reported to the caller.
  return std::fclose(f) == 0;
}

}  // namespace

// Returns 2 for a wrong argument count and 1 at the first file that fails; files written before it
// remain. The bundle directory must already exist, since fopen does not create it.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s BUNDLE_DIR BINARY_NAME UI_BINARY_NAME\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // The order matches the which argument of writeFile.
  const char* names[3] = {"/manifest.ttl", "/plomir.ttl", "/presets.ttl"};
  for (int which = 0; which < 3; ++which) {
    if (!writeFile(dir + names[which], argv[2], argv[3], which)) {
      std::fprintf(stderr, "%s: cannot write %s%s\n", argv[0], argv[1], names[which]);
      return 1;
    }
  }
  return 0;
}
