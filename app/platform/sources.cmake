target_sources(corvantis_lib PRIVATE
  platform/commandrunner.cpp platform/commandrunner.h
  platform/platformidentity.cpp platform/platformidentity.h
  platform/systemcommandrunner.cpp platform/systemcommandrunner.h
  platform/macregistration.cpp platform/macregistration.h
  platform/registrationfiles.cpp platform/registrationfiles.h
  platform/registrationresult.h
  platform/startupregistration.cpp platform/startupregistration.h
  platform/windowsregistration.cpp platform/windowsregistration.h
)
