target_sources(corvantis_lib PRIVATE
  core/application.cpp core/application.h
  core/clock.cpp core/clock.h
  core/commandline.cpp core/commandline.h
  core/config.cpp core/config.h
  core/constants.h
  core/coreinit.cpp core/coreinit.h
  core/deployment.cpp core/deployment.h
  core/heartbeat.cpp core/heartbeat.h
  core/inidocument.cpp core/inidocument.h
  core/keyring.h
  core/keyring.cpp
  core/keyringthread.cpp core/keyringthread.h
  core/logger.cpp core/logger.h
  core/paths.cpp core/paths.h
  core/relaunch.cpp core/relaunch.h
  core/sentry.h
  core/sentry.cpp
  core/sentryclient.cpp core/sentryclient.h
  core/sentrydsn.cpp core/sentrydsn.h
  core/sentryevent.cpp core/sentryevent.h
  core/sentryoptions.h
  core/sentryscrub.cpp core/sentryscrub.h
  core/sentrytransport.cpp core/sentrytransport.h
  core/startup.cpp core/startup.h
  core/status.cpp core/status.h
  core/translator.cpp core/translator.h
  core/util.cpp core/util.h
)
