# Read by CTest after the player tests are listed: the channel-switch test
# gets a time-out of its own, well under the suite's five minutes, so that a
# media stack that freezes can cost the run at most this much.
set_tests_properties(PlayerControlTest.ChannelSwitchesLeaveNoThreadOrHandleBehind
                     PROPERTIES TIMEOUT 180)
