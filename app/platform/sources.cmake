target_sources(corvantis_logic PRIVATE
  platform/commandrunner.cpp platform/commandrunner.h
  platform/filestamp.cpp platform/filestamp.h
  platform/folderwatch.cpp platform/folderwatch.h
  platform/fusemounts.cpp platform/fusemounts.h
  platform/fulldiskaccess.cpp platform/fulldiskaccess.h
  platform/machineconditions.cpp platform/machineconditions.h
  platform/machineconditionswatch.cpp platform/machineconditionswatch.h
  platform/platformidentity.cpp platform/platformidentity.h
  platform/processflags.h
  platform/processwrites.cpp platform/processwrites.h
  platform/sleepsignal.cpp platform/sleepsignal.h
  platform/systemcommandrunner.cpp platform/systemcommandrunner.h
)
# The tray's watch hears the X11 platform too, which only the widgets library may reach.
target_sources(corvantis_widgets PRIVATE
  platform/trayhostwatch.cpp platform/trayhostwatch.h
)
