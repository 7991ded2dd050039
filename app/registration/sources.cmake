target_sources(corvantis_logic PRIVATE
  registration/desktopentry.cpp registration/desktopentry.h
  registration/keepalivestart.h
  registration/linuxregistration.cpp registration/linuxregistration.h
  registration/macregistration.cpp registration/macregistration.h
  registration/registrationfiles.cpp registration/registrationfiles.h
  registration/startupregistration.cpp registration/startupregistration.h
  registration/systemdunits.cpp registration/systemdunits.h
  registration/windowsregistration.cpp registration/windowsregistration.h
)
