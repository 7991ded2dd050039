target_sources(corvantis_logic PRIVATE
  core/atomicfile.cpp core/atomicfile.h
  core/backgroundcall.cpp core/backgroundcall.h
  core/changedfile.cpp core/changedfile.h
  core/clock.cpp core/clock.h
  core/wakedetector.cpp core/wakedetector.h
  core/config.cpp core/config.h
  core/configkeys.h
  core/constants.h
  core/coreinit.cpp core/coreinit.h
  core/deployment.cpp core/deployment.h
  core/duetimer.cpp core/duetimer.h
  core/heartbeat.cpp core/heartbeat.h
  core/heartbeatwriter.cpp core/heartbeatwriter.h
  core/inidocument.cpp core/inidocument.h
  core/jsonobjects.cpp core/jsonobjects.h
  core/keyring.cpp core/keyring.h
  core/keyringthread.cpp core/keyringthread.h
  core/largeblocks.cpp core/largeblocks.h
  core/logger.cpp core/logger.h
  core/pathform.cpp core/pathform.h
  core/secrets.cpp core/secrets.h
  core/settinglist.cpp core/settinglist.h
  core/timetext.cpp core/timetext.h
  core/paths.cpp core/paths.h
  core/programend.cpp core/programend.h
  core/runtimefolder.cpp core/runtimefolder.h
  core/sizetext.cpp core/sizetext.h
  core/status.cpp core/status.h
  core/statusnews.cpp core/statusnews.h
  core/translator.cpp core/translator.h
  core/stoprequest.cpp core/stoprequest.h
  core/worker.cpp core/worker.h
)
