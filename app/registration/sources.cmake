target_sources(corvantis_logic PRIVATE
  registration/macregistration.cpp registration/macregistration.h
  registration/registrationfiles.cpp registration/registrationfiles.h
  registration/registrationresult.h
  registration/startupregistration.cpp registration/startupregistration.h
  registration/windowsregistration.cpp registration/windowsregistration.h
)
