target_sources(corvantis_logic PRIVATE
  program/commandline.cpp program/commandline.h
  program/executablepath.cpp program/executablepath.h
  program/relaunch.cpp program/relaunch.h
  program/showrequest.cpp program/showrequest.h
  program/shutdown.cpp program/shutdown.h
  program/terminationsignals.cpp program/terminationsignals.h
)
target_sources(corvantis_widgets PRIVATE
  program/application.cpp program/application.h
  program/startup.cpp program/startup.h
)
