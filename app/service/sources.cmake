target_sources(corvantis_logic PRIVATE
  service/api.h
  service/apiauth.cpp
  service/apicomputercreation.cpp
  service/apicomputers.cpp
  service/apirequest.cpp service/apirequest.h
  service/computerrecord.cpp service/computerrecord.h
  service/hostname.cpp service/hostname.h
  service/redaction.cpp service/redaction.h
)
