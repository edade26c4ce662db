-- Loaded by the Ardour checks (dofile, with PLOMIR_ARDOUR_SCRIPTS naming this
-- folder): bounces a track's first frames through its plug-in from a reset
-- and reads the region back, one table of samples per channel.
--
-- Ardour hands a processor's (de)activation to its process thread, at the
-- next cycle; without a cycle between them the two cancel out and the
-- bounce would start in the ringing of the one before.
return function(track, proc, frames)
  proc:deactivate()
  ARDOUR.LuaAPI.usleep(100000)
  proc:activate()
  ARDOUR.LuaAPI.usleep(100000)
  local region = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), track:main_outs(), false, "")
  assert(not region:isnil(), "a bounce failed")
  local readable = region:to_audioregion():to_readable()
  local mem = ARDOUR.DSP.DspShm(8192)
  local channels = {}
  for c = 0, readable:n_channels() - 1 do
    local samples = {}
    local pos = 0
    repeat
      local n = readable:read(mem:to_float(0), pos, 8192, c)
      local d = mem:to_float(0):array()
      for i = 1, n do samples[pos + i] = d[i] end
      pos = pos + n
    until n < 8192
    channels[c + 1] = samples
  end
  return channels
end
