# Sources of the main window, dialogs, drop handling and start-up.

target_sources(vt_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ButtonFocus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropTarget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportChoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainDlgCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainDlgExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainDlgDiscard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainDlgEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainDlgImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainDlgKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainDlgPlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Language.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainDlgRestore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgressDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeekClicks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionController.h
  ${CMAKE_CURRENT_LIST_DIR}/Skin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SvgImages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TipDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveformPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WechatDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowMover.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowPlacement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layout/MainDlg.ui
  ${CMAKE_CURRENT_LIST_DIR}/layout/ProgressDlg.ui
  ${CMAKE_CURRENT_LIST_DIR}/layout/TipDlg.ui
  ${CMAKE_CURRENT_LIST_DIR}/layout/WechatDlg.ui
  ${CMAKE_CURRENT_LIST_DIR}/layout/vellumtone.qrc
)
