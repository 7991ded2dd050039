target_sources(corvantis_logic PRIVATE
  net/httpclient.cpp net/httpclient.h
)
