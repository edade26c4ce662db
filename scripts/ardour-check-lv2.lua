-- The LV2 PLOMIR in Ardour 7 headless (ardour7-lua on the dummy backend).
-- Run twice by scripts/ardour-check-lv2.sh, which installs the bundle into
-- ~/.lv2 of a home folder of its own.
--
-- PLOMIR_ARDOUR_STEP=save: a track plays a sine region into the LV2 PLOMIR;
-- the host loads the material BROKEN CIRCUIT from the plug-in's presets and
-- must then show BROKEN CIRCUIT's values; the material cracks for a second
-- while the engine runs, then Hold Shape keeps it. The track is bounced (from
-- a reset that empties the body and keeps the held shape), the bounce
-- written to bounce-save.txt, and the session saved.
-- PLOMIR_ARDOUR_STEP=reopen: the saved session is opened in this second run
-- (closing and opening a session in one run deadlocks Ardour 7.3) and the
-- track bounced again; the bounce must equal the first one sample for sample.
--
-- Lines beginning "RESULT" give the figures; the exit status is 1 when one misses.
-- Environment: PLOMIR_ARDOUR_DIR (the session's folder), PLOMIR_ARDOUR_STEP.

io.stdout:setvbuf("no")
local bounce_frames = dofile(assert(os.getenv("PLOMIR_ARDOUR_SCRIPTS"), "PLOMIR_ARDOUR_SCRIPTS is not set") .. "/ardour-bounce.lua")
local folder = assert(os.getenv("PLOMIR_ARDOUR_DIR"), "PLOMIR_ARDOUR_DIR is not set")
local step = assert(os.getenv("PLOMIR_ARDOUR_STEP"), "PLOMIR_ARDOUR_STEP is not set")
local seconds = 3
local rate = 48000
local uri = "urn:plomir-audio:plomir"
-- Control inputs in port order: Bend is 0, Fracture 4, Motion Depth 8, Hold Shape 15.
local kFracture, kMotionDepth, kHoldShape = 4, 8, 15

local function bounce(track, proc)
  return bounce_frames(track, proc, seconds * rate)
end

local function write_bounce(path, channels)
  local f = assert(io.open(path, "w"))
  for c = 1, #channels do
    for i = 1, #channels[c] do f:write(string.format("%.9g\n", channels[c][i])) end
  end
  f:close()
end

local function read_bounce(path, frames)
  local f = assert(io.open(path, "r"))
  local channels = {{}, {}}
  local n = 0
  for line in f:lines() do
    local c = n < frames and 1 or 2
    table.insert(channels[c], tonumber(line))
    n = n + 1
  end
  f:close()
  return channels
end

local function peak_of(channels)
  local p = 0.0
  for c = 1, #channels do for i = 1, #channels[c] do p = math.max(p, math.abs(channels[c][i])) end end
  return p
end

local failed = false

if step == "save" then
  assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend (hide-dummy-backend must be 0)")
  assert(create_session(folder, "plomir-lv2", rate), "could not create a session in " .. folder)
  local list = Session:new_audio_track(2, 2, nil, 1, "Source", -1, ARDOUR.TrackMode.Normal, true)
  local source = Session:route_by_name("Source"):to_track()
  local sine = ARDOUR.LuaAPI.new_plugin(Session, "SinGen", ARDOUR.PluginType.Lua, "")
  assert(source:add_processor_by_index(sine, 0, nil, true) == 0, "could not insert SinGen")
  ARDOUR.LuaAPI.set_processor_param(sine, 0, 220)
  ARDOUR.LuaAPI.set_processor_param(sine, 1, -6)
  local input = source:bounce_range(0, seconds * rate, ARDOUR.InterThreadInfo(), source:main_outs(), false, "")
  assert(not input:isnil(), "the input bounce failed")

  list = Session:new_audio_track(2, 2, nil, 1, "PLOMIR", -1, ARDOUR.TrackMode.Normal, true)
  local track = Session:route_by_name("PLOMIR"):to_track()
  track:playlist():add_region(input, Temporal.timepos_t(0), 1, false, 0, 0, false)
  local proc = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
  assert(not proc:isnil(), "no LV2 plug-in " .. uri .. " (is the bundle in ~/.lv2?)")
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "could not insert PLOMIR")
  local plugin = proc:to_insert():plugin(0)
  print(string.format("inserted %s (%s)", plugin:name(), plugin:unique_id()))

  local preset = plugin:preset_by_label("BROKEN CIRCUIT")
  assert(preset and preset.valid, "Ardour lists no BROKEN CIRCUIT preset")
  assert(plugin:load_preset(preset), "Ardour could not load BROKEN CIRCUIT")
  local fracture = ARDOUR.LuaAPI.get_processor_param(proc, kFracture)
  local motion = ARDOUR.LuaAPI.get_processor_param(proc, kMotionDepth)
  print(string.format("RESULT preset BROKEN CIRCUIT shows Fracture %g and Motion Depth %g (97 and 60 expected)", fracture, motion))
  if math.abs(fracture - 97) > 1e-3 or math.abs(motion - 60) > 1e-3 then failed = true end

  ARDOUR.LuaAPI.set_processor_param(proc, kMotionDepth, 0)
  ARDOUR.LuaAPI.usleep(1000000)
  ARDOUR.LuaAPI.set_processor_param(proc, kHoldShape, 1)
  ARDOUR.LuaAPI.usleep(200000)
  -- The session's first bounce through a plug-in comes out unlike the later
  -- ones, so one is made and dropped.
  bounce(track, proc)
  local first = bounce(track, proc)
  local second = bounce(track, proc)
  local diff = 0.0
  for c = 1, #first do for i = 1, #first[c] do diff = math.max(diff, math.abs(first[c][i] - second[c][i])) end end
  print(string.format("RESULT two bounces in one run differ by %.9g, peak %.6g", diff, peak_of(first)))
  if diff ~= 0.0 or peak_of(first) < 0.01 then failed = true end
  write_bounce(folder .. "/bounce-save.txt", first)
  Session:save_state("", false, false, false, false, false)
  print("saved " .. folder)
  close_session()
else
  assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
  assert(load_session(folder, "plomir-lv2"), "could not open the session in " .. folder)
  local track = Session:route_by_name("PLOMIR"):to_track()
  assert(not track:isnil(), "the reopened session has no PLOMIR track")
  local proc = track:nth_plugin(0)
  assert(not proc:isnil(), "the reopened track has no plug-in")
  print(string.format("reopened: %s, Fracture %g, Hold Shape %g", proc:display_name(),
                      ARDOUR.LuaAPI.get_processor_param(proc, kFracture), ARDOUR.LuaAPI.get_processor_param(proc, kHoldShape)))
  bounce(track, proc)
  local now = bounce(track, proc)
  local saved = read_bounce(folder .. "/bounce-save.txt", #now[1])
  local diff, frames = 0.0, 0
  for c = 1, #now do
    for i = 1, #now[c] do
      -- The saved bounce went through nine significant digits: a float's exact text.
      diff = math.max(diff, math.abs(tonumber(string.format("%.9g", now[c][i])) - saved[c][i]))
      frames = frames + 1
    end
  end
  print(string.format("RESULT reopened bounce differs from the saved one by %.9g over %d samples, peak %.6g", diff, frames, peak_of(now)))
  if diff ~= 0.0 or frames ~= 2 * seconds * rate then failed = true end
  close_session()
end
if failed then os.exit(1) end
