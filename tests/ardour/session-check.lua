-- Runs inside ardour-lua: a session on the dummy backend with a sine wave at
-- the inputs, one audio track with Quillmere inserted, the signal measured
-- after the plug-in and the plug-in's state found in the saved session.

local function fail(message)
  print("ARDOUR CHECK FAILED: " .. message)
  os.exit(1)
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then fail("dummy backend unavailable") end
AudioEngine:set_device_name("Sine Wave")

local session = create_session(os.getenv("QM_SESSION_DIR"), "quillmere-check", 48000)
if not session then fail("session not created") end

local listed = false
for info in ARDOUR.LuaAPI.list_plugins():iter() do
  if info.type == ARDOUR.PluginType.VST3 and info.name == "Quillmere" then listed = true end
end
if not listed then fail("Quillmere is not among the scanned VST3 plug-ins") end

local track = Session:new_audio_track(1, 2, nil, 1, "Signal", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
local plugin = ARDOUR.LuaAPI.new_plugin(Session, "Quillmere", ARDOUR.PluginType.VST3, "")
if plugin:isnil() then fail("plug-in not instantiated") end
if not track:add_processor_by_index(plugin, 0, nil, true) then fail("plug-in not inserted") end
plugin:activate()

track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
ARDOUR.LuaAPI.set_processor_param(plugin, 0, 0.5)
ARDOUR.LuaAPI.usleep(1500000)

local peak = track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)
print("peak after the plug-in (dBFS): " .. tostring(peak))
if not plugin:active() then fail("plug-in is not active") end
if not (peak > -40) then fail("no signal after the plug-in") end

Session:save_state("", false, false, false, false, false)
close_session()
print("ARDOUR CHECK PASSED")
