# The folders of src/ in one order, bottom to top. A folder's sources include
# headers of their own folder and of the folders listed before it, never of
# one listed after it; a form (.ui) names its widgets' headers by the same
# rule. tests/layers/check_folder_order.cmake fails the tests on an include
# against the order, naming the file and the header, and on a folder that is
# not listed here: a new folder takes its place in this list.
set(DESKLINE_FOLDER_ORDER
  # Below the client: OpenSSL in the process, the media module's interface,
  # archives, the application framework.
  tls media ext framework
  # What every folder uses: the log, the configuration record, the request
  # gate, constants, the program's output and crash handler, the stateless
  # helpers and the state texts.
  base
  # The settings, then the PBX session and its facts.
  settings session
  # The subsystems' models, engines and rules: no widget of ours.
  phone calls directory messaging queues updater apiserver
  # The widgets the views share; they know none of the subsystems' views.
  widgets
  # The subsystems' views: panels, dialogs, line views.
  settingsview callsview messagingview directoryview queuesview updaterview
  # The main window, and start-up, which makes it, on top.
  mainwindow
  app)
