target_sources(corvantis_testsupport PRIVATE
  temphome.cpp temphome.h
)
