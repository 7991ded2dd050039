target_sources(corvantis_lib PRIVATE
  service/httpclient.cpp service/httpclient.h
)
