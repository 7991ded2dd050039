target_sources(corvantis_logic PRIVATE
  engine/apirestic.cpp engine/apirestic.h
  engine/childprocess.cpp engine/childprocess.h
  engine/enginecache.cpp engine/enginecache.h
  engine/engineerroroutput.cpp engine/engineerroroutput.h
  engine/enginelog.cpp engine/enginelog.h
  engine/engineprocess.cpp engine/engineprocess.h
  engine/finishedrun.cpp engine/finishedrun.h
  engine/resticcommands.cpp engine/resticcommands.h
  engine/repositoryaccess.cpp engine/repositoryaccess.h
  engine/repositoryuse.cpp engine/repositoryuse.h
  engine/restorefilter.cpp engine/restorefilter.h
  engine/resticenv.cpp engine/resticenv.h
  engine/storageline.cpp engine/storageline.h
  engine/storagewatch.cpp engine/storagewatch.h
  engine/subprocess.cpp engine/subprocess.h
)
