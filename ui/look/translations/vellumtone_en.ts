<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>Texts</name>
    <message>
        <source>版本：v</source>
        <translation>Version: v</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>首页</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>音频剪辑</source>
        <translation>Audio editing</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>最近打开的文件</source>
        <translation>Recent files</translation>
    </message>
    <message>
        <source>清除列表</source>
        <translation>Clear the list</translation>
    </message>
    <message>
        <source>插入音频</source>
        <translation>Insert audio</translation>
    </message>
    <message>
        <source>插入静音</source>
        <translation>Insert silence</translation>
    </message>
    <message>
        <source>插入文件</source>
        <translation>Insert file</translation>
    </message>
    <message>
        <source>分秒</source>
        <translation>min:s</translation>
    </message>
    <message>
        <source>音频处理进度</source>
        <translation>Processing audio</translation>
    </message>
    <message>
        <source>程序正在处理中.............请勿关闭程序！</source>
        <translation>Processing... please do not close the program!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>下载更新</source>
        <translation>Download update</translation>
    </message>
    <message>
        <source>请添加支持的文件格式! </source>
        <translation>Please add a file of a supported type! </translation>
    </message>
    <message>
        <source>是否关闭当前文件编辑，打开新文件! </source>
        <translation>Close the file being edited and open the new file? </translation>
    </message>
    <message>
        <source>无效目录，请选择输出到文件夹位置</source>
        <translation>Invalid folder. Please choose the output folder.</translation>
    </message>
    <message>
        <source>发现新版本，是否立即升级到最新版本?</source>
        <translation>A new version is available. Update to the newest version now?</translation>
    </message>
    <message>
        <source>1、修复预览偶尔导致程序崩溃的问题；</source>
        <translation>1. Fixes an occasional crash during preview;</translation>
    </message>
    <message>
        <source>2、优化程序,提升程序的运行效率；</source>
        <translation>2. Makes the program faster;</translation>
    </message>
    <message>
        <source>3、修复其他累积的bug。</source>
        <translation>3. Fixes other bugs.</translation>
    </message>
    <message>
        <source>当前已是最新版!</source>
        <translation>You have the newest version!</translation>
    </message>
    <message>
        <source>无法读取该文件的音频，请添加其他文件! </source>
        <translation>Cannot read the audio of this file. Please add another file! </translation>
    </message>
    <message>
        <source>该项不是普通文件，请添加其他文件! </source>
        <translation>This is not a regular file. Please add another file! </translation>
    </message>
    <message>
        <source>该文件声道过多，最多支持8个声道! </source>
        <translation>This file has too many channels. At most 8 channels are supported! </translation>
    </message>
    <message>
        <source>该文件的采样率不受支持，仅支持4Hz至768000Hz! </source>
        <translation>This file's sample rate is not supported. Only 4 Hz to 768000 Hz are supported! </translation>
    </message>
    <message>
        <source>编辑失败，请检查磁盘空间后重试! </source>
        <translation>Editing failed. Please check the free disk space and try again! </translation>
    </message>
    <message>
        <source>导出失败，请检查输出目录和磁盘空间! </source>
        <translation>Export failed. Please check the output folder and the free disk space! </translation>
    </message>
    <message>
        <source>无法播放，请检查音频输出设备! </source>
        <translation>Cannot play. Please check the audio output device! </translation>
    </message>
    <message>
        <source>检查更新失败，请稍后再试! </source>
        <translation>Checking for updates failed. Please try again later! </translation>
    </message>
    <message>
        <source>导入失败，请检查磁盘空间后重试! </source>
        <translation>Import failed. Please check the free disk space and try again! </translation>
    </message>
    <message>
        <source>无法启动，用户文件夹不可用: </source>
        <translation>Cannot start, the user folder is not usable: </translation>
    </message>
    <message>
        <source>请选择要添加的文件夹</source>
        <translation>Choose the folder to add</translation>
    </message>
    <message>
        <source>选择要插入的文件</source>
        <translation>Choose the file to insert</translation>
    </message>
    <message>
        <source>添加文件</source>
        <translation>Add file</translation>
    </message>
    <message>
        <source>清除音频</source>
        <translation>Clear audio</translation>
    </message>
    <message>
        <source>输出目录：</source>
        <translation>Output folder:</translation>
    </message>
    <message>
        <source>原文件夹</source>
        <translation>Source folder</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>点击添加文件或拖拽文件到此处</source>
        <translation>Click to add a file or drop a file here</translation>
    </message>
    <message>
        <source>返回源文件</source>
        <translation>Back to source</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>选中</source>
        <translation>Selection</translation>
    </message>
    <message>
        <source>播放位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>结束时间</source>
        <translation>End</translation>
    </message>
    <message>
        <source>选中时间</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>剪辑:</source>
        <translation>Edit:</translation>
    </message>
    <message>
        <source>剪切</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>效果:</source>
        <translation>Effects:</translation>
    </message>
    <message>
        <source>淡入</source>
        <translation>Fade in</translation>
    </message>
    <message>
        <source>淡出</source>
        <translation>Fade out</translation>
    </message>
    <message>
        <source>去除静音</source>
        <translation>Remove silence</translation>
    </message>
    <message>
        <source>官方网站</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>客服QQ</source>
        <translation>Service QQ</translation>
    </message>
    <message>
        <source>微信客服</source>
        <translation>WeChat service</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>最大化</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>菜单</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>选择输出目录</source>
        <translation>Choose the output folder</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>无法加载DLL,</source>
        <translation>Cannot load the library </translation>
    </message>
    <message>
        <source>无法获取导出函数,getBLLDumpCatchMgrExportInterface</source>
        <translation>Cannot find the exported function getBLLDumpCatchMgrExportInterface</translation>
    </message>
    <message>
        <source>函数返回空,getBLLDumpCatchMgrExportInterface</source>
        <translation>getBLLDumpCatchMgrExportInterface returned null</translation>
    </message>
    <message>
        <source>程序发生错误，错误报告已保存到：</source>
        <translation>The program failed. The error report was saved to: </translation>
    </message>
    <message>
        <source>Error:无法初始化curlCCurlHttpBase::initCurl</source>
        <translation>Error: cannot initialise curl (CCurlHttpBase::initCurl)</translation>
    </message>
    <message>
        <source>编辑尚未导出，关闭后修改将丢失，是否关闭? </source>
        <translation>The edits have not been exported and will be lost on closing. Close? </translation>
    </message>
    <message>
        <source>编辑尚未导出，清除后修改将丢失，是否清除? </source>
        <translation>The edits have not been exported and will be lost on clearing. Clear? </translation>
    </message>
    <message>
        <source>编辑尚未导出，是否放弃修改并打开新文件? </source>
        <translation>The edits have not been exported. Discard them and open another file? </translation>
    </message>
    <message>
        <source>正在导出，关闭将放弃本次导出，是否关闭? </source>
        <translation>An export is running; closing throws it away. Close? </translation>
    </message>
    <message>
        <source>导出完成! </source>
        <translation>Export finished! </translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>无法打开QQ，请手动添加客服QQ: </source>
        <translation>QQ could not be opened; add the customer-service QQ by hand: </translation>
    </message>
    <message>
        <source>上次的编辑没有正常结束，是否恢复？</source>
        <translation>Your last editing session did not end normally. Restore it?</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>放弃</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>无法恢复上次的编辑，已放弃! </source>
        <translation>The last editing session could not be restored and was discarded. </translation>
    </message>
    <message>
        <source>无法保存编辑记录，磁盘可能已满；程序意外退出时将无法恢复最近的编辑! </source>
        <translation>The record of your edits cannot be saved; the disk may be full. If the program ends unexpectedly, the latest edits cannot be restored. </translation>
    </message>
    <message>
        <source>音频为空，没有可导出的内容! </source>
        <translation>The audio is empty: there is nothing to export. </translation>
    </message>
    <message>
        <source>文件在读取过程中被修改，导入已取消，请稍后重试! </source>
        <translation>The file was changed while it was being read, so nothing was imported. Please try again later! </translation>
    </message>
    <message>
        <source>您的编辑内容已保存，下次启动时将提示恢复。</source>
        <translation>Your edits have been kept; you will be offered to restore them at the next start.</translation>
    </message>
    <message>
        <source>支持的文件</source>
        <translation>Supported files</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>未选择文件，请选择要插入的文件! </source>
        <translation>No file was chosen. Choose the file to insert. </translation>
    </message>
    <message>
        <source>无法打开文件夹，导出的文件在: </source>
        <translation>The folder could not be opened; the exported file is in: </translation>
    </message>
    <message>
        <source>放大到选区</source>
        <translation>Zoom to selection</translation>
    </message>
    <message>
        <source>显示全部</source>
        <translation>Show all</translation>
    </message>
    <message>
        <source>请按“分:秒.毫秒”输入时间，例如 01:02.350</source>
        <translation>Type the time as minutes:seconds.milliseconds, for example 01:02.350</translation>
    </message>
    <message>
        <source>时间不能为负</source>
        <translation>A time cannot be negative</translation>
    </message>
    <message>
        <source>分钟后的秒数应小于60</source>
        <translation>The seconds after the minutes must be below 60</translation>
    </message>
    <message>
        <source>处理进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>时间超出音频长度 %1</source>
        <translation>The time is past the end of the audio, %1</translation>
    </message>
    <message>
        <source>波形</source>
        <translation>Waveform</translation>
    </message>
    <message>
        <source>光标 %1</source>
        <translation>Cursor at %1</translation>
    </message>
    <message>
        <source>选区 %1 至 %2，长度 %3</source>
        <translation>Selection from %1 to %2, length %3</translation>
    </message>
    <message>
        <source>添加要编辑的音频或视频文件</source>
        <translation>Add the audio or video file to edit</translation>
    </message>
    <message>
        <source>关闭当前文件，回到首页</source>
        <translation>Close the current file and return to the start page</translation>
    </message>
    <message>
        <source>导出到源文件所在的文件夹</source>
        <translation>Export into the folder of the source file</translation>
    </message>
    <message>
        <source>导出到自选的文件夹</source>
        <translation>Export into a folder of your choice</translation>
    </message>
    <message>
        <source>自选的输出文件夹</source>
        <translation>The output folder of your choice</translation>
    </message>
    <message>
        <source>回到导入时的源文件</source>
        <translation>Return to the source file as it was imported</translation>
    </message>
    <message>
        <source>播放进度</source>
        <translation>Playback position</translation>
    </message>
    <message>
        <source>在光标处插入静音或其他文件</source>
        <translation>Insert silence or another file at the cursor</translation>
    </message>
    <message>
        <source>选区的音量由小渐大</source>
        <translation>Fade the selection in</translation>
    </message>
    <message>
        <source>选区的音量由大渐小</source>
        <translation>Fade the selection out</translation>
    </message>
    <message>
        <source>去除选区中的静音段</source>
        <translation>Remove the silent stretches from the selection</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>打开官方网站</source>
        <translation>Open the website</translation>
    </message>
    <message>
        <source>联系客服QQ</source>
        <translation>Contact customer service on QQ</translation>
    </message>
    <message>
        <source>显示微信客服二维码</source>
        <translation>Show the WeChat customer-service code</translation>
    </message>
    <message>
        <source>开始时间：单击输入（分:秒.毫秒），回车确认，Esc取消</source>
        <translation>Start time: click to type it (minutes:seconds.milliseconds), Enter to apply, Esc to cancel</translation>
    </message>
    <message>
        <source>结束时间：单击输入（分:秒.毫秒），回车确认，Esc取消</source>
        <translation>End time: click to type it (minutes:seconds.milliseconds), Enter to apply, Esc to cancel</translation>
    </message>
    <message>
        <source>选中长度：单击输入（分:秒.毫秒），回车确认，Esc取消</source>
        <translation>Selection length: click to type it (minutes:seconds.milliseconds), Enter to apply, Esc to cancel</translation>
    </message>
    <message>
        <source>静音长度（分:秒.百分秒）</source>
        <translation>Length of the silence (minutes:seconds.hundredths)</translation>
    </message>
    <message>
        <source>加长0.01秒</source>
        <translation>Longer by 0.01 s</translation>
    </message>
    <message>
        <source>缩短0.01秒</source>
        <translation>Shorter by 0.01 s</translation>
    </message>
    <message>
        <source>要插入的文件</source>
        <translation>The file to insert</translation>
    </message>
    <message>
        <source>循环播放</source>
        <translation>Loop playback</translation>
    </message>
    <message>
        <source>与源文件相同</source>
        <translation>Same as source</translation>
    </message>
    <message>
        <source>无损</source>
        <translation>Lossless</translation>
    </message>
    <message>
        <source>默认音质</source>
        <translation>Default quality</translation>
    </message>
    <message>
        <source>质量 %1</source>
        <translation>Quality %1</translation>
    </message>
    <message>
        <source>输出格式：</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>导出格式</source>
        <translation>Export format</translation>
    </message>
    <message>
        <source>音质</source>
        <translation>Quality</translation>
    </message>
</context>
</TS>
