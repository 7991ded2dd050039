target_sources(corvantis_testsupport PRIVATE
  temphome.cpp temphome.h
  backupfixture.cpp backupfixture.h
  fakeengine.cpp fakeengine.h
  filesizelimit.cpp filesizelimit.h
  keyringtestmain.h
  recordingendpoint.cpp recordingendpoint.h
  reportrecorder.cpp reportrecorder.h
  keyringsession.cpp keyringsession.h
  standardoutputcapture.cpp standardoutputcapture.h
  recordingcommandrunner.cpp recordingcommandrunner.h
  scopedoverrides.cpp scopedoverrides.h
  signedinhome.cpp signedinhome.h
  devservicefixture.cpp devservicefixture.h
  secretscan.cpp secretscan.h
  leakwatch.cpp leakwatch.h
  processtree.cpp processtree.h
  servicefaults.cpp servicefaults.h
  faultsuite.cpp faultsuite.h
  privategateway.cpp privategateway.h
  initializedclient.cpp initializedclient.h
  notificationservice.cpp notificationservice.h
  privatebus.cpp privatebus.h
  systempeers.cpp systempeers.h
  peerprocess.cpp peerprocess.h
  westonheadless.cpp westonheadless.h
  xdesktop.cpp xdesktop.h
)
