target_sources(corvantis_logic PRIVATE
  platform/commandrunner.cpp platform/commandrunner.h
  platform/filestamp.cpp platform/filestamp.h
  platform/fulldiskaccess.cpp platform/fulldiskaccess.h
  platform/platformidentity.cpp platform/platformidentity.h
  platform/processflags.h
  platform/systemcommandrunner.cpp platform/systemcommandrunner.h
)
