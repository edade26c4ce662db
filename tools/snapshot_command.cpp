/*
 * Draws one frame of the editor in memory and writes it as an RGB PNG. snapshotCommand reads the
 * arguments into a preset choice, a list of edits, a size and a pointer state, then layers the
 * values: material preset first, preset file over it, edits last. Bad arguments return 2 before
 * anything is drawn or written; later failures return 1. writePng joins libpng to SafeOutput
 * through callbacks, and an error in either comes back to it by longjmp.
 */
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "editor/draw/canvas.h"
#include "editor/draw/editor_frame.h"
#include "editor/draw/editor_size.h"
#include "editor/draw/scaled_frame.h"
#include "params/param_table.h"
#include "params/param_text.h"
#include "tools/commands.h"
#include "tools/param_range.h"
#include "tools/preset_state.h"
#include "tools/safe_output.h"

namespace plomir::tool {

namespace {

// Goes to stdout for --help and to stderr after an unexpected argument.
constexpr const char* kUsage =
    "usage: plomir snapshot [options] [NAME=TEXT ...]\n"
    "\n"
    "Writes the editor frame for the given state to a PNG (1024 x 680 unless --scale or\n"
    "--size), drawn by the plug-in's own renderer.\n"
    "\n"
    "options:\n"
    "  -o, --output FILE    where to write (default editor.png); the file takes its place only\n"
    "                       when complete, so a failure leaves the file there as it was\n"
    "  --preset-file FILE   a .vstpreset of this plug-in: all twenty values from its Comp chunk,\n"
    "                       as the installed (else this build's) bundle reads it\n"
    "  --preset NAME        material preset as picked in the editor (all twenty values),\n"
    "                       e.g. \"GLASS TEETH\"; default LIQUID METAL\n"
    "  --param NAME=TEXT    a parameter by its title or short title, as typed in a host, e.g.\n"
    "                       \"Output=-6 dB\", \"Repair Time=2\", Bypass=ON; repeatable, applied after the\n"
    "                       preset (NAME=TEXT alone works the same)\n"
    "  --list               the material list open\n"
    "  --pointer X,Y        pointer position (over 832..885, 41..87 it lights RANDOM)\n"
    "  --press BUTTON       a held button: random or repair\n"
    "  --scale F            the editor at a window scale from 1 to 4, e.g. 2 or 1.5:\n"
    "                       round(1024 F) x round(680 F) pixels\n"
    "  --size WxH           the editor at a window size, one that a scale gives\n"
    "                       (e.g. 1536x1020); the pointer stays in 1024 x 680 layout pixels\n";

// Folds only the ASCII letters a to z, so the result does not depend on the locale; other bytes
// must match exactly.
bool sameTextIgnoringCase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != 0 && i < b.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  // Both texts must end together, so "Out" does not match "Output".
  return a[i] == 0 && i == b.size();
}

// The first parameter whose title or short title matches wins, and id is left alone when none
// does.
bool findParam(const std::string& name, uint32_t& id) {
  for (uint32_t i = 0; i < kEditableParamCount; ++i) {
    if (sameTextIgnoringCase(kParamTable[i].title, name) || sameTextIgnoringCase(kParamTable[i].shortTitle, name)) {
      id = i;
      return true;
    }
  }
  return false;
}

// A preset by name in any case, or by number as the host would type it.
bool findPreset(const std::string& name, int32_t& preset) {
  // Names are tried before typed text, so a preset name that could also be read as a value still
  // selects by name.
  for (int32_t k = 0; k < kPresetCount; ++k) {
    if (sameTextIgnoringCase(kMaterialPresets[k].name, name)) {
      preset = k;
      return true;
    }
  }
  double v = 0.0;
  // The extra element is the terminating zero that the typed-text parser needs, since it gets a
  // pointer and no length.
  std::vector<Steinberg::Vst::TChar> wide(name.size() + 1, 0);
  // Going through uint8_t stops sign extension: where char is signed, byte 0xE9 would otherwise
  // become 0xFFE9.
  for (size_t i = 0; i < name.size(); ++i) wide[i] = static_cast<uint8_t>(name[i]);
  if (getParamValueByString(kParamMaterialPreset, wide.data(), v) != Steinberg::kResultOk) return false;
  // The parser yields a parameter value, not an index, so it is turned into a preset index here.
  preset = presetIndexOf(v);
  return true;
}

// The value text goes through the same typed-text rules a host uses.
bool parseValue(uint32_t id, const std::string& text, double& out) {
  // Widened byte by byte as in findPreset, so a two-byte UTF-8 character arrives as two
  // characters.
  std::vector<Steinberg::Vst::TChar> wide(text.size() + 1, 0);
  for (size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<uint8_t>(text[i]);
  return getParamValueByString(id, wide.data(), out) == Steinberg::kResultOk;
}

// The ends of a parameter as the controller shows them.
ParamRange rangeOf(uint32_t id) {
  ParamRange range;
  std::string* texts[2] = {&range.lowText, &range.highText};
  // end serves as the array index and as the normalized value: 0 is the low end and 1 the high
  // end.
  for (int end = 0; end < 2; ++end) {
    char text[64];
    formatParamValue(id, end, text);
    *texts[end] = text;
    // The unit is added only where the parameter has one, so a text "6" with the unit "dB" reads
    // "6 dB".
    if (kParamTable[id].units[0] != 0) texts[end]->append(" ").append(kParamTable[id].units);
  }
  range.lowPlain = normalizedParamToPlain(id, 0.0);
  range.highPlain = normalizedParamToPlain(id, 1.0);
  return range;
}

// NAME=TEXT: the parameter by title or short title, the text through the
// typed-text rules; the value is snapped as every incoming change is.
bool addSetting(const std::string& setting, std::vector<std::pair<uint32_t, double>>& edits) {
  // Only the first equals sign splits: "Output=-6 dB" gives the name "Output" and the text "-6
  // dB", and any later sign stays in the text.
  const size_t eq = setting.find('=');
  uint32_t id = 0;
  double v = 0.0;
  if (eq == std::string::npos) {
    std::fprintf(stderr, "plomir snapshot: --param wants NAME=TEXT, got \"%s\"\n", setting.c_str());
    return false;
  }
  if (!findParam(setting.substr(0, eq), id)) {
    std::fprintf(stderr, "plomir snapshot: unknown parameter \"%s\"\n", setting.substr(0, eq).c_str());
    return false;
  }
  // The range check comes before parsing, so its message is the one shown when both would refuse
  // the text.
  const std::string refusal = rangeRefusal(kParamTable[id].title, setting.substr(eq + 1), rangeOf(id));
  if (!refusal.empty()) {
    std::fprintf(stderr, "plomir snapshot: %s\n", refusal.c_str());
    return false;
  }
  if (!parseValue(id, setting.substr(eq + 1), v)) {
    std::fprintf(stderr, "plomir snapshot: \"%s\" is not a value of %s\n", setting.substr(eq + 1).c_str(),
                 kParamTable[id].title);
    return false;
  }
  // Edits are collected, not applied, because the preset they change is known only after the last
  // argument.
  edits.emplace_back(id, snapParamValue(id, v));
  return true;
}

// "840,60" gives 840 and 60. strtol skips leading blanks, so "840, 60" passes too, while "840 ,60"
// and trailing text are refused. x and y change only on success.
bool parsePointer(const char* text, int32_t& x, int32_t& y) {
  char* end = nullptr;
  const long px = std::strtol(text, &end, 10);
  if (end == text || *end != ',') return false;
  const char* second = end + 1;
  const long py = std::strtol(second, &end, 10);
  if (end == second || *end != 0) return false;
  // long can be wider than 32 bits, so the range is checked before narrowing. A number too large
  // even for long comes back as its limit and is refused here as well.
  if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX) return false;
  x = static_cast<int32_t>(px);
  y = static_cast<int32_t>(py);
  return true;
}

// A scale: a whole decimal number in [1, 4] (NaN and infinities refused).
bool parseScale(const char* text, EditorSize& size) {
  char* end = nullptr;
  const double scale = std::strtod(text, &end);
  // The range test is negated because comparisons with NaN are false; testing for below 1 or above
  // 4 would let NaN through.
  if (end == text || *end != 0 || !(scale >= kEditorMinScale && scale <= kEditorMaxScale)) {
    std::fprintf(stderr, "plomir snapshot: --scale takes a number from 1 to 4, not \"%s\"\n", text);
    return false;
  }
  size = editorSizeForScale(scale);
  return true;
}

// WxH of an editor size; any other size is refused with the nearest one named.
bool parseSize(const char* text, EditorSize& size) {
  char* end = nullptr;
  const long long w = std::strtoll(text, &end, 10);
  // The first number must have digits, so "x1020" is refused, as is "1536" with no second side.
  const bool hasX = end != text && (*end == 'x' || *end == 'X');
  const char* second = hasX ? end + 1 : end;
  const long long h = hasX ? std::strtoll(second, &end, 10) : 0;
  if (!hasX || end == second || *end != 0) {
    std::fprintf(stderr, "plomir snapshot: --size needs WxH, e.g. 2048x1360, not \"%s\"\n", text);
    return false;
  }
  // strtoll returns its limit on overflow, so a huge number gets here as a wrong size and is
  // refused like any other.
  if (!isEditorSize(w, h)) {
    const EditorSize nearest = nearestEditorSize(w, h);
    std::fprintf(stderr,
                 "plomir snapshot: %s is not an editor size (1024 x 680 at a scale from 1 to 4, each side "
                 "rounded); the nearest is %dx%d\n",
                 text, nearest.width, nearest.height);
    return false;
  }
  // The narrowing is sound only because isEditorSize has already accepted both sides.
  size = {static_cast<int32_t>(w), static_cast<int32_t>(h)};
  return true;
}

// libpng's write callback returns nothing, so a failure is raised with png_error, which leads
// through quietError back to setjmp in writePng.
void writeToOutput(png_structp png, png_bytep data, png_size_t size) {
  if (!static_cast<SafeOutput*>(png_get_io_ptr(png))->write(data, size)) png_error(png, "write failed");
}

// SafeOutput keeps no buffer of its own to flush. Passing null instead could select libpng's
// default, which treats the output pointer as a FILE.
void flushNothing(png_structp) {}

// The reason is reported from the output's own failure, so libpng stays quiet.
void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The PNG appears at path only once complete; on failure error names the file
// and the reason, and the file that was there is left as it was.
bool writePng(const std::string& path, const Canvas& canvas, std::string& error) {
  // Any return before commit lets the destructor remove the temporary file.
  SafeOutput output;
  if (!output.open(path, error)) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Declared before setjmp so a longjmp from libpng leaves it in a defined state.
  std::vector<png_byte> row(static_cast<size_t>(canvas.width) * 3);
  // volatile because it changes after setjmp and is read after a possible longjmp; an ordinary
  // local would then be indeterminate.
  volatile bool ok = false;
  // setjmp gives 0 on the first pass and 1 when quietError jumps back, which skips the block with
  // ok still false.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, &output, writeToOutput, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width), static_cast<png_uint_32>(canvas.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < canvas.height; ++y) {
      // Rows follow each other without padding, so row y starts y times width pixels in.
      const uint32_t* src = canvas.pixels + static_cast<size_t>(y) * canvas.width;
      for (int32_t x = 0; x < canvas.width; ++x) {
        // A pixel holds red, green and blue from bit 16 down, and its top byte is dropped:
        // 0x00336699 gives 51, 102, 153.
        row[3 * x] = static_cast<png_byte>(src[x] >> 16);
        row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
        row[3 * x + 2] = static_cast<png_byte>(src[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, info);
    ok = true;
  }
  // Reached after success and failure alike, and also when either structure could not be created.
  png_destroy_write_struct(&png, &info);
  if (!ok) {
    // A failed write also ends as a libpng error, so the output's own reason takes precedence.
    error = output.failed() ? output.failure() : "cannot write " + path + ": libpng could not encode the frame";
    return false;
  }
  return output.commit(error);
}

}  // namespace

int snapshotCommand(int argc, char** argv) {
  double values[kParamCount] = {};
  int32_t preset = 0;
  bool listOpen = false;
  // -1 stands for no held button; --press replaces it with the renderer's code for that button.
  int32_t dragTarget = -1;
  int32_t pointerX = -1, pointerY = -1;
  // --scale and --size both set this, so the last one given decides.
  EditorSize size{kEditorWidth, kEditorHeight};
  const char* output = "editor.png";
  std::string presetFile;
  std::vector<std::pair<uint32_t, double>> edits;

  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last matches no branch and is reported as unexpected.
    const bool hasNext = i + 1 < argc;
    if ((arg == "-o" || arg == "--output") && hasNext) {
      output = argv[++i];
    } else if (arg == "--preset" && hasNext) {
      if (!findPreset(argv[++i], preset)) {
        std::fprintf(stderr, "plomir snapshot: unknown preset \"%s\"\n", argv[i]);
        return 2;
      }
    } else if (arg == "--preset-file" && hasNext) {
      // Only remembered here: the file is read after all arguments have been accepted.
      presetFile = argv[++i];
    } else if (arg == "--list") {
      listOpen = true;
    } else if (arg == "--pointer" && hasNext) {
      if (!parsePointer(argv[++i], pointerX, pointerY)) {
        std::fprintf(stderr, "plomir snapshot: --pointer needs X,Y, not \"%s\"\n", argv[i]);
        return 2;
      }
    } else if (arg == "--press" && hasNext) {
      const std::string button = argv[++i];
      if (button == "random") {
        dragTarget = -6;
      } else if (button == "repair") {
        dragTarget = -3;
      } else {
        std::fprintf(stderr, "plomir snapshot: --press takes random or repair, not \"%s\"\n", button.c_str());
        return 2;
      }
    } else if (arg == "--scale" && hasNext) {
      if (!parseScale(argv[++i], size)) return 2;
    } else if (arg == "--size" && hasNext) {
      if (!parseSize(argv[++i], size)) return 2;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--param" && hasNext) {
      if (!addSetting(argv[++i], edits)) return 2;
    } else if (arg.find('=') != std::string::npos && arg[0] != '-') {
      // The test for a leading dash keeps a mistyped option such as "--foo=1" from being taken as
      // a parameter.
      if (!addSetting(arg, edits)) return 2;
    } else {
      std::fprintf(stderr, "plomir snapshot: unexpected argument \"%s\"\n\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }

  // A preset chosen in the editor sets all twenty values; edits then apply in order.
  for (uint32_t i = 0; i < kEditableParamCount; ++i) values[i] = kMaterialPresets[preset].values[i];
  // The file's values replace the material preset's, whichever option came first on the command
  // line.
  if (!presetFile.empty()) {
    // Has no initial values; it is read only after the call that fills it has succeeded.
    double stored[kEditableParamCount];
    // Checked before the file is read, since writing the picture over the preset would lose it.
    std::string error = outputConflict(output, {presetFile});
    if (!error.empty()) {
      std::fprintf(stderr, "plomir snapshot: %s\n", error.c_str());
      return 1;
    }
    if (!presetFileValuesFromBundle("", presetFile, stored, error)) {
      std::fprintf(stderr, "plomir snapshot: %s\n", error.c_str());
      return 1;
    }
    for (uint32_t i = 0; i < kEditableParamCount; ++i) values[i] = stored[i];
  }
  // Edits run in the order given, so the last one for a parameter wins. findParam keeps each id
  // within the table.
  for (const auto& [id, v] : edits) values[id] = v;

  // The cast makes the product a size_t, not a 32-bit one.
  std::vector<uint32_t> pixels(static_cast<size_t>(size.width) * size.height);
  std::vector<uint32_t> scratch(static_cast<size_t>(scaledFrameScratchPixels(size.width, size.height)));
  Canvas canvas{pixels.data(), size.width, size.height};
  const EditorViewState state{values, listOpen, dragTarget, pointerX, pointerY};
  // A size may need no scratch pixels, in which case the renderer gets null.
  renderEditorScaled(canvas, scratch.empty() ? nullptr : scratch.data(), state);
  std::string error;
  if (!writePng(output, canvas, error)) {
    std::fprintf(stderr, "plomir snapshot: %s\n", error.c_str());
    return 1;
  }
  // The path is printed only after the commit, and messages go to stderr, so a script can take
  // stdout as the finished file.
  std::printf("%s\n", output);
  return 0;
}

}  // namespace plomir::tool
