target_sources(corvantis_logic PRIVATE
  account/clientinitialization.cpp account/clientinitialization.h
  account/defaultselection.cpp account/defaultselection.h
  account/initializethread.cpp account/initializethread.h
)
