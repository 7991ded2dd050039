target_sources(corvantis_logic PRIVATE
  reports/sentry.cpp reports/sentry.h
  reports/sentryclient.cpp reports/sentryclient.h
  reports/sentrydsn.cpp reports/sentrydsn.h
  reports/sentryevent.cpp reports/sentryevent.h
  reports/sentryoptions.h
  reports/sentryscrub.cpp reports/sentryscrub.h
  reports/sentrytransport.cpp reports/sentrytransport.h
)
