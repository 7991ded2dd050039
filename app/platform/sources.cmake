target_sources(corvantis_lib PRIVATE
  platform/commandrunner.cpp platform/commandrunner.h
  platform/platformidentity.cpp platform/platformidentity.h
  platform/systemcommandrunner.cpp platform/systemcommandrunner.h
)
