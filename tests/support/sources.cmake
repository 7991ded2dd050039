target_sources(corvantis_testsupport PRIVATE
  temphome.cpp temphome.h
  backupfixture.cpp backupfixture.h
  keyringtestmain.h
  recordingendpoint.cpp recordingendpoint.h
  keyringsession.cpp keyringsession.h
  standardoutputcapture.cpp standardoutputcapture.h
  recordingcommandrunner.cpp recordingcommandrunner.h
  devservicefixture.cpp devservicefixture.h
)
