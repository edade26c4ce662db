-- PLOMIR driven through Ardour's own controls, headless (ardour7-lua on the
-- dummy backend). Run by scripts/ardour-check-material.sh, which prepares a
-- home folder with the bundle and the factory presets installed and scanned.
--
-- 1. Four stereo tracks play the same sine region into PLOMIR; one of them
--    also plays a flat Material Preset lane at the material already selected,
--    one a flat Bend lane. All four are bounced: a repeated value is no new
--    pick, so the lane's bounce equals the others as two tracks without a
--    lane equal each other.
-- 2. On another track the host sets Material Preset to BROKEN CIRCUIT (5) and
--    reads every other parameter back before anything is saved: they must be
--    BROKEN CIRCUIT's values, which the plug-in reports with
--    restartComponent (kParamValuesChanged). The values to expect are those
--    Ardour shows on a track that loaded the factory preset file.
--
-- Each check ends with lines beginning "RESULT". The script exits with status 1
-- when a figure misses (a lane's bounce off by more than float transport, or
-- a value not read back), after printing them all.
--
-- Environment: PLOMIR_ARDOUR_DIR (an empty folder for the session),
-- PLOMIR_ARDOUR_SECONDS (bounce length, default 4).

io.stdout:setvbuf("no")
local bounce_frames = dofile(assert(os.getenv("PLOMIR_ARDOUR_SCRIPTS"), "PLOMIR_ARDOUR_SCRIPTS is not set") .. "/ardour-bounce.lua")
local folder = assert(os.getenv("PLOMIR_ARDOUR_DIR"), "PLOMIR_ARDOUR_DIR is not set")
local seconds = tonumber(os.getenv("PLOMIR_ARDOUR_SECONDS") or "4")
local rate = 48000
local kMaterial = 18
local kBend = 0
local kHoldShape = 15
local kMotionDepth = 8
local kTexture = 10

-- Parameters a material leaves as they are, and Material Preset itself.
local kMixOutputMaterial = {[13] = true, [14] = true, [18] = true}

assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend (hide-dummy-backend must be 0)")
assert(create_session(folder, "plomir-check", rate), "could not create a session in " .. folder)

local function new_track(name)
  local list = Session:new_audio_track(2, 2, nil, 1, name, -1, ARDOUR.TrackMode.Normal, true)
  assert(list:size() == 1, "no track " .. name)
  -- Held through the session: the list's own pointers go with the list.
  local track = Session:route_by_name(name):to_track()
  assert(not track:isnil(), "no track " .. name)
  return track
end

local function add_plugin(track, name, kind, position)
  local proc = ARDOUR.LuaAPI.new_plugin(Session, name, kind, "")
  assert(not proc:isnil(), "no plug-in " .. name .. " (is the bundle installed and scanned?)")
  assert(track:add_processor_by_index(proc, position, nil, true) == 0, "could not insert " .. name)
  return proc
end

-- The input of every PLOMIR track: a sine bounced once into a region that each
-- track then plays from disk, so all of them get the same samples.
local source = new_track("Source")
local sine = add_plugin(source, "SinGen", ARDOUR.PluginType.Lua, 0)
ARDOUR.LuaAPI.set_processor_param(sine, 0, 220)  -- Hz
ARDOUR.LuaAPI.set_processor_param(sine, 1, -6)   -- dB
local input = source:bounce_range(0, seconds * rate, ARDOUR.InterThreadInfo(), source:main_outs(), false, "")
assert(not input:isnil(), "the input bounce failed")

-- Ardour keeps running every track live between bounces, and a bounce starts
-- from wherever the instance is. So the material is held (Hold Shape on, no
-- Motion) from the first block on, and each bounce starts from a reset
-- (deactivate, activate), which empties the body but keeps the held shape:
-- two tracks then bounce alike. Texture is set through the host on both.
local function plomir_track(name)
  local track = new_track(name)
  track:playlist():add_region(input, Temporal.timepos_t(0), 1, false, 0, 0, false)
  local plomir = ARDOUR.LuaAPI.new_plugin(Session, "PLOMIR", ARDOUR.PluginType.VST3, "")
  assert(not plomir:isnil(), "no plug-in PLOMIR (is the bundle installed and scanned?)")
  ARDOUR.LuaAPI.set_processor_param(plomir, kHoldShape, 1)
  ARDOUR.LuaAPI.set_processor_param(plomir, kMotionDepth, 0)
  ARDOUR.LuaAPI.set_processor_param(plomir, kTexture, 90)  -- %
  assert(track:add_processor_by_index(plomir, 0, nil, true) == 0, "could not insert PLOMIR")
  return track, plomir
end

local function bounce(track, proc)
  return bounce_frames(track, proc, seconds * rate)
end

local function difference(a, b)
  local diff, peak = 0.0, 0.0
  for c = 1, #b do
    for i = 1, #b[c] do
      peak = math.max(peak, math.abs(b[c][i]))
      diff = math.max(diff, math.abs(a[c][i] - b[c][i]))
    end
  end
  return diff, peak
end

-- A flat lane in Play on parameter id of proc's track, at the value shown.
local function flat_lane(proc, id)
  local list, curve, desc = ARDOUR.LuaAPI.plugin_automation(proc, id)
  assert(not list:isnil(), "no automation list for parameter " .. id)
  local value = ARDOUR.LuaAPI.get_processor_param(proc, id)
  -- A point every 100 ms: the host sends the lane's value on every cycle anyway.
  for k = 0, seconds * 10 do
    curve:add(Temporal.timepos_t(k * (rate // 10)), value, false, true)
  end
  local control = proc:to_insert():to_automatable():automation_control(
      Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, id), false)
  assert(not control:isnil(), "no automation control for parameter " .. id)
  control:set_automation_state(ARDOUR.AutoState.Play)
  print(string.format("lane: parameter %d flat at %g (range %g to %g), %d points, state Play", id, value, desc.lower,
                      desc.upper, curve:size()))
end

-- The lane: a flat Material Preset lane against no lane; for comparison a
-- second track without a lane, and a flat lane on Bend.
local laneTrack, laneProc = plomir_track("Lane")
local plainTrack, plainProc = plomir_track("Plain")
local otherTrack, otherProc = plomir_track("Other")
local bendTrack, bendProc = plomir_track("Bend lane")
flat_lane(laneProc, kMaterial)
flat_lane(bendProc, kBend)

-- The session's first bounce through PLOMIR comes out unlike the later ones
-- (by up to 3e-3 here, whichever track it is), so one is made and dropped.
local warmTrack, warmProc = plomir_track("Warm-up")
bounce(warmTrack, warmProc)
local withLane = bounce(laneTrack, laneProc)
local withoutLane = bounce(plainTrack, plainProc)
local other = bounce(otherTrack, otherProc)
local bendLane = bounce(bendTrack, bendProc)
print(string.format("RESULT flat-bend-lane-difference %.6g", difference(bendLane, withoutLane)))
local diff, peak = difference(withLane, withoutLane)
print(string.format("bounce: %d frames x %d channels, peak without lane %.6g", #withoutLane[1], #withoutLane, peak))
local unlaned = difference(other, withoutLane)
print(string.format("RESULT two-tracks-without-lane-difference %.6g", unlaned))
print(string.format("RESULT flat-lane-difference %.6g", diff))

-- The pick: the host picks BROKEN CIRCUIT and reads the other values back. What
-- Ardour shows for that material comes from a track that loaded the factory
-- preset file, after which Ardour reads every value from the plug-in.
local _, referenceProc = plomir_track("Reference")
local reference = referenceProc:to_insert():plugin(0)
local preset = reference:preset_by_label("BROKEN CIRCUIT")
assert(preset and preset.valid, "no BROKEN CIRCUIT preset (are the factory presets installed?)")
assert(reference:load_preset(preset), "Ardour could not load the BROKEN CIRCUIT preset")

local _, pickProc = plomir_track("Pick")
local before = {}
for id = 0, 19 do before[id] = ARDOUR.LuaAPI.get_processor_param(pickProc, id) end
assert(ARDOUR.LuaAPI.set_processor_param(pickProc, kMaterial, 5), "set_processor_param refused")
-- Ardour 7.3 hands a value set through its controls to the controller when
-- it next reads that value (its editor window's timer does so): reading
-- Material Preset back, as a control showing it would, delivers the pick.
print(string.format("shown Material Preset: %g", ARDOUR.LuaAPI.get_processor_param(pickProc, kMaterial)))
local matching, compared, worst = 0, 0, 0.0
for id = 0, 19 do
  if not kMixOutputMaterial[id] then
    local shown = ARDOUR.LuaAPI.get_processor_param(pickProc, id)
    local wanted = ARDOUR.LuaAPI.get_processor_param(referenceProc, id)
    local d = math.abs(shown - wanted)
    worst = math.max(worst, d)
    compared = compared + 1
    if d <= 1e-6 * math.max(1.0, math.abs(wanted)) then matching = matching + 1 end
    print(string.format("  id %2d: Ardour shows %-10.6g (before the pick %-10.6g), BROKEN CIRCUIT is %.6g", id, shown,
                        before[id], wanted))
  end
end
print(string.format("RESULT pick-readback %d of %d parameters show BROKEN CIRCUIT (largest difference %.6g)", matching,
                    compared, worst))

close_session()
-- Bounces are 32-bit float files: a lane that changes nothing may still differ
-- by the rounding of a float transport. Two tracks without a lane that differ
-- by more mean the bounces cannot be compared at all.
if unlaned > 1e-4 or diff > 1e-4 or matching < compared then os.exit(1) end
