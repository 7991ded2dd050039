target_sources(corvantis_widgets PRIVATE
  ui/pixmap.cpp ui/pixmap.h
)
