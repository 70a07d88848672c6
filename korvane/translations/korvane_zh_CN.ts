<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AboutDialog</name>
    <message>
        <location filename="../ui/Korvane/AboutDialog.cpp" line="+21"/>
        <source>Check Update</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>User Help</source>
        <translation>用户帮助</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>/help.pdf</source>
        <translation>/help.pdf</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <location line="+26"/>
        <location line="+5"/>
        <source>Open User&apos;s Manual fail.</source>
        <translation>打开用户手册失败。</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>No user manual found.</source>
        <translation>未找到用户手册。</translation>
    </message>
</context>
<context>
    <name>CDataDistributionThread</name>
    <message>
        <location filename="../ui/Korvane/Download/DataDistributionThread.cpp" line="+62"/>
        <source>Wait</source>
        <translation>等待</translation>
    </message>
</context>
<context>
    <name>CDiskTreeBox</name>
    <message>
        <location filename="../ui/LogPage/ComboBox.cpp" line="+83"/>
        <source>Others </source>
        <translation>其他 </translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Physical Disk </source>
        <translation>物理磁盘 </translation>
    </message>
</context>
<context>
    <name>CLogWriteThread</name>
    <message>
        <location filename="../module/Log/LogWriteThread.cpp" line="+89"/>
        <source>ChannelNo</source>
        <translation>通道号</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>DiskNo</source>
        <translation>磁盘号</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>AlarmInput</source>
        <translation>报警输入</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>AlarmOutput</source>
        <translation>报警输出</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>It is a folder.</source>
        <translation>这是一个文件夹。</translation>
    </message>
</context>
<context>
    <name>CPlaybackDownLoad</name>
    <message>
        <location filename="../ui/Korvane/Download/PlaybackDownLoad.cpp" line="+109"/>
        <source>Start Time</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>End Time</source>
        <translation>结束时间</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <location line="+13"/>
        <location line="+508"/>
        <source>Downloading</source>
        <translation>正在下载</translation>
    </message>
    <message>
        <location line="-508"/>
        <location line="+516"/>
        <source>Download Completed</source>
        <translation>下载完成</translation>
    </message>
    <message>
        <location line="-516"/>
        <location line="+461"/>
        <source>Manual Stop</source>
        <translation>手动停止</translation>
    </message>
    <message>
        <location line="-461"/>
        <location line="+499"/>
        <source>Download Exception</source>
        <translation>下载异常</translation>
    </message>
    <message>
        <location line="-449"/>
        <source>Files download</source>
        <translation>文件下载</translation>
    </message>
    <message>
        <location line="+163"/>
        <source>No file to download.</source>
        <translation>没有可下载的文件。</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Please choose a folder to save the files in.</source>
        <translation>请选择保存文件的文件夹。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>At least 2G disk space is need.</source>
        <translation>至少需要 2G 磁盘空间。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The download folder cannot be written.</source>
        <translation>下载文件夹无法写入。</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>The segment</source>
        <translation>时间段</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the start time should be earlier than end time.</source>
        <translation>开始时间应早于结束时间。</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The time cross.</source>
        <translation>时间段有交叉。</translation>
    </message>
    <message>
        <location line="+233"/>
        <source>DownLoad Exception.</source>
        <translation>下载异常。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Disk space is not enough. At least 2G disk space is need.</source>
        <translation>磁盘空间不足，至少需要 2G 磁盘空间。</translation>
    </message>
</context>
<context>
    <name>CPlaybackDownloadClass</name>
    <message>
        <location filename="../ui/Korvane/Download/PlaybackDownLoad.ui" line="+14"/>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <location line="+57"/>
        <location line="+65"/>
        <source>Download By File</source>
        <translation>按文件下载</translation>
    </message>
    <message>
        <location line="-49"/>
        <location line="+62"/>
        <source>Download By Time</source>
        <translation>按时间下载</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Start Time</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>End Time</source>
        <translation>结束时间</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Time Period 1</source>
        <translation>时间段 1</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>Time Period 2</source>
        <translation>时间段 2</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>Time Period 3</source>
        <translation>时间段 3</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>Time Period 4</source>
        <translation>时间段 4</translation>
    </message>
    <message>
        <location line="+126"/>
        <source>All selected files size:</source>
        <translation>所选文件总大小：</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>The remaining disk space size:</source>
        <translation>剩余磁盘空间：</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>File Save Path:</source>
        <translation>文件保存路径：</translation>
    </message>
    <message>
        <location line="+128"/>
        <source>DownLoad</source>
        <translation>下载</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Cannel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>CUiPlayerWndBottom</name>
    <message>
        <location filename="../ui/PlaybackWindow/PlayWndBottom.ui" line="+14"/>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
</context>
<context>
    <name>Korvane</name>
    <message>
        <location filename="../ui/Korvane/Korvane.cpp" line="+188"/>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Exit the Korvane software?</source>
        <translation>确定退出 Korvane 软件？</translation>
    </message>
</context>
<context>
    <name>LoadingWidget</name>
    <message>
        <location filename="../ui/Common/LoadingWidget.ui" line="+14"/>
        <source>LoadingWidget</source>
        <translation>加载中</translation>
    </message>
</context>
<context>
    <name>LogWidget</name>
    <message>
        <location filename="../ui/LogPage/LogWidget.ui" line="+6"/>
        <source>LogWidget</source>
        <translation>日志</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Start:</source>
        <translation>开始：</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Disk Name:</source>
        <translation>磁盘名称：</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Major Type:</source>
        <translation>主类型：</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Minor Type:</source>
        <translation>次类型：</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Check</source>
        <translation>查询</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <location filename="../ui/LogPage/LogWidget.cpp" line="+90"/>
        <location line="+5"/>
        <location line="+204"/>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <location line="-208"/>
        <source>Alarm</source>
        <translation>报警</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Exception</source>
        <translation>异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Operation</source>
        <translation>操作</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Searching the log...</source>
        <translation>正在搜索日志...</translation>
    </message>
    <message>
        <location line="+73"/>
        <source>ID</source>
        <translation>序号</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Operation time</source>
        <translation>操作时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Major Type</source>
        <translation>主类型</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Minor Type</source>
        <translation>次类型</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operator</source>
        <translation>本地操作用户</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operator</source>
        <translation>远程操作用户</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Host Address</source>
        <translation>远程主机地址</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Parameter Type</source>
        <translation>参数类型</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Channel No</source>
        <translation>通道号</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Disk No</source>
        <translation>磁盘号</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Alarm Input</source>
        <translation>报警输入</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Alarm Output</source>
        <translation>报警输出</translation>
    </message>
    <message>
        <location line="+113"/>
        <source>Please select the search partion</source>
        <translation>请选择要搜索的分区</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Please select the main type</source>
        <translation>请选择主类型</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The start time should be earlier than end time.</source>
        <translation>开始时间应早于结束时间。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>You can only search log within 30 days</source>
        <translation>只能搜索 30 天以内的日志</translation>
    </message>
    <message>
        <location line="+68"/>
        <source>The log should less than 2000, Please constrain the Parameter!</source>
        <translation>日志应少于 2000 条，请缩小搜索条件！</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>No log found!</source>
        <translation>未找到日志！</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>No log had been searched</source>
        <translation>尚未搜索到日志</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+16"/>
        <source>Select backup path</source>
        <translation>选择备份路径</translation>
    </message>
    <message>
        <location line="-16"/>
        <source>XML(*.xml)</source>
        <translation>XML 文件(*.xml)</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>File path cannot be empty.</source>
        <translation>文件路径不能为空。</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 已存在。
是否替换？</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Open file failed!</source>
        <translation>打开文件失败！</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Backup successful.</source>
        <translation>备份成功。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Backup Failed.</source>
        <translation>备份失败。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Unknown error.</source>
        <translation>未知错误。</translation>
    </message>
</context>
<context>
    <name>OperateSelWidget</name>
    <message>
        <location filename="../ui/Korvane/OperateSelWidget.ui" line="+6"/>
        <source>OperateSelWidget</source>
        <translation>功能选择</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Playback</source>
        <translation>回放</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
</context>
<context>
    <name>PlayControlBar</name>
    <message>
        <location filename="../ui/PlaybackWindow/PlayControlBar.ui" line="+6"/>
        <source>PlayControlBar</source>
        <translation>播放控制栏</translation>
    </message>
    <message>
        <location filename="../ui/PlaybackWindow/PlayControlBar.cpp" line="+76"/>
        <source>Play All</source>
        <translation>全部播放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Pause All</source>
        <translation>全部暂停</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Normal All</source>
        <translation>全部正常速度</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Close All</source>
        <translation>全部关闭</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Reverse Play</source>
        <translation>倒放</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+156"/>
        <location line="+5"/>
        <location line="+10"/>
        <location line="+5"/>
        <source>Start</source>
        <translation>播放</translation>
    </message>
    <message>
        <location line="-175"/>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Single Frame(Reverse)</source>
        <translation>单帧(倒放)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Single Frame</source>
        <translation>单帧</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Slow Forward</source>
        <translation>慢放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fast Forward</source>
        <translation>快放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Synchronous Playback</source>
        <translation>同步回放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Asynchronous Playback</source>
        <translation>异步回放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Volume</source>
        <translation>音量</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Windown Infomation</source>
        <translation>窗口信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Layout</source>
        <translation>画面布局</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Full Screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <location line="+155"/>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
</context>
<context>
    <name>PlaybackSession</name>
    <message>
        <location filename="../ui/PlaybackWindow/PlaybackSession.cpp" line="+150"/>
        <source>Channel</source>
        <translation>通道</translation>
    </message>
</context>
<context>
    <name>PlaybackWindow</name>
    <message>
        <location filename="../ui/PlaybackWindow/PlaybackWindow.cpp" line="+86"/>
        <source>Window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <location line="+343"/>
        <location line="+204"/>
        <source>Failed to play video.</source>
        <translation>视频播放失败。</translation>
    </message>
    <message>
        <location line="-202"/>
        <source>Some channel not play because not enough window.</source>
        <translation>窗口数量不足，部分通道未能播放。</translation>
    </message>
    <message>
        <location line="+183"/>
        <source>Cannot get video from disk.</source>
        <translation>无法从磁盘获取视频。</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Please select a playing window to sync.</source>
        <translation>请选择一个正在播放的窗口进行同步。</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Synchronous playback could not start.</source>
        <translation>无法开始同步回放。</translation>
    </message>
</context>
<context>
    <name>QKorvaneClass</name>
    <message>
        <location filename="../ui/Korvane/Korvane.ui" line="+6"/>
        <source>Korvane</source>
        <translation>Korvane</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../main/Run.cpp" line="+24"/>
        <location filename="../main/Startup.cpp" line="+58"/>
        <source>Korvane</source>
        <translation>Korvane</translation>
    </message>
    <message>
        <location filename="../main/Startup.cpp" line="+1"/>
        <source>Korvane is already running.</source>
        <translation>Korvane 已在运行。</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Currently the latest version.</source>
        <translation>当前已是最新版本。</translation>
    </message>
    <message>
        <location filename="../module/Log/LogTypeTables.inc" line="+6"/>
        <source>Alarm Input</source>
        <translation>报警输入</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Alarm Output</source>
        <translation>报警输出</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Motion Detection Starts</source>
        <translation>移动侦测开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Motion Detection Stops</source>
        <translation>移动侦测结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Video Tampering Starts</source>
        <translation>视频遮挡开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Video Tampering Stops</source>
        <translation>视频遮挡结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>VCA Alarm Starts</source>
        <translation>智能报警开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>VCA Alarm Stops</source>
        <translation>智能报警结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ITS Alarm Starts</source>
        <translation>交通报警开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ITS Alarm Stops</source>
        <translation>交通报警结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Wireless Alarm Starts</source>
        <translation>无线报警开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Wireless Alarm Stops</source>
        <translation>无线报警结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Pir Alarm Starts</source>
        <translation>PIR 报警开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Pir Alarm Stops</source>
        <translation>PIR 报警结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Emergency Alarm Starts</source>
        <translation>紧急报警开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Emergency Alarm Stops</source>
        <translation>紧急报警结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Detect Face Starts</source>
        <translation>人脸侦测开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Detect Face Stops</source>
        <translation>人脸侦测结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>VQD Alarm Starts</source>
        <translation>视频质量诊断报警开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>VQD Alarm Stops</source>
        <translation>视频质量诊断报警结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Scene Change Detection</source>
        <translation>场景变更侦测</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Region Exiting Start</source>
        <translation>离开区域开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Region Exiting End</source>
        <translation>离开区域结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Loitering Start</source>
        <translation>徘徊开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Loitering End</source>
        <translation>徘徊结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Traversing Virtual Plane Starts</source>
        <translation>越界侦测开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Traversing Virtual Plane Stops</source>
        <translation>越界侦测结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Intrusion Detection Starts</source>
        <translation>区域入侵侦测开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Intrusion Detection Stops</source>
        <translation>区域入侵侦测结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Audio Input Exception</source>
        <translation>音频输入异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sudden Change of Sound Intensity</source>
        <translation>声强突变</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Defocus Detection Starts</source>
        <translation>虚焦侦测开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Defocus Detection Stops</source>
        <translation>虚焦侦测结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>IP Camera Ext Alarm</source>
        <translation>网络摄像机外部报警</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Face Detection Alarm Started</source>
        <translation>人脸侦测报警开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Region Entrance Start</source>
        <translation>进入区域开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Region Entrance End</source>
        <translation>进入区域结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>People Gathering Start</source>
        <translation>人员聚集开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>People Gathering End</source>
        <translation>人员聚集结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fast Moving Start</source>
        <translation>快速移动开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fast Moving End</source>
        <translation>快速移动结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Face Detection Alarm Stopped</source>
        <translation>人脸侦测报警结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Scene Change Detection Starts</source>
        <translation>场景变更侦测开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Scene Change Detection Stops</source>
        <translation>场景变更侦测结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Audio Input Exception Starts</source>
        <translation>音频输入异常开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Audio Input Exception Stops</source>
        <translation>音频输入异常结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sudden Change of Sound Intensity Starts</source>
        <translation>声强突变开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sudden Change of Sound Intensity Stops</source>
        <translation>声强突变结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Lecture Start</source>
        <translation>授课开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Lecture End</source>
        <translation>授课结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sound intensity Steep Drop</source>
        <translation>声强陡降</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Answering Questions Start</source>
        <translation>回答问题开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Answering Questions End</source>
        <translation>回答问题结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Parking Start</source>
        <translation>停车开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Parking End</source>
        <translation>停车结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Unattendid Baggage Start</source>
        <translation>物品遗留开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Unattendid Baggage End</source>
        <translation>物品遗留结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Object Removal Start</source>
        <translation>物品拿取开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Object Removal End</source>
        <translation>物品拿取结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Vehicle Detection Start</source>
        <translation>车辆检测开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Vehicle Detection End</source>
        <translation>车辆检测结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fire Source Detection</source>
        <translation>火点检测</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>VandalProof Detection Start</source>
        <translation>防破坏检测开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>VandalProof Detection End</source>
        <translation>防破坏检测结束</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Video Lost</source>
        <translation>视频丢失</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Illegal Access</source>
        <translation>非法访问</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>HDD Full</source>
        <translation>硬盘满</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>HDD Fault</source>
        <translation>硬盘错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DCD Lost</source>
        <translation>DCD 信号丢失</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>IP Address Conflict</source>
        <translation>IP 地址冲突</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Network Broken</source>
        <translation>网络断开</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Record Fault</source>
        <translation>录像异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>IPC Link Disconnect</source>
        <translation>网络摄像机连接断开</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Video Input Exception</source>
        <translation>视频输入异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>IPC Address Conflict</source>
        <translation>网络摄像机地址冲突</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Smart Analysis Area Exception</source>
        <translation>智能分析区域异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Capture Error</source>
        <translation>抓图错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Video Out Standard Mismatch</source>
        <translation>视频输出制式不匹配</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Input/recording resolution mismatch</source>
        <translation>输入与录像分辨率不匹配</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Decoder exception</source>
        <translation>解码器异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fan Exception</source>
        <translation>风扇异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fan Recovery</source>
        <translation>风扇恢复</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DSP Exception</source>
        <translation>DSP 异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DSP Exception(Buzzer)</source>
        <translation>DSP 异常(蜂鸣器)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Network Status Exception</source>
        <translation>网络状态异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Memory Status Execption</source>
        <translation>内存状态异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>File Status Execption</source>
        <translation>文件状态异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Front Panel Exception</source>
        <translation>前面板异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Front Panel Recovery</source>
        <translation>前面板恢复</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>RS485 Connect Exception</source>
        <translation>RS485 连接异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>RS485 connect Recovery</source>
        <translation>RS485 连接恢复</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sub Board Start Exceptionly</source>
        <translation>子板启动异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Abnormal Temperature</source>
        <translation>温度异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>High temperature protect</source>
        <translation>高温保护</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Buffer is not enough</source>
        <translation>缓冲区不足</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DSP Abnormal</source>
        <translation>DSP 异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ANR Record Fault</source>
        <translation>断网续传录像异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Backup Device Exception</source>
        <translation>备份设备异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Start MAS Fault</source>
        <translation>启动 MAS 失败</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>IPCM Crash</source>
        <translation>IPCM 崩溃</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>POE Power Exception</source>
        <translation>POE 供电异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Data Upload Exception</source>
        <translation>数据上传异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Wireless Dial-up Exception</source>
        <translation>无线拨号异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Synchronize IPC Password  Exception</source>
        <translation>同步网络摄像机密码异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Nuvra Offline Exception</source>
        <translation>Nuvra 离线异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+330"/>
        <source>Disk Error Information V2</source>
        <translation>磁盘错误信息 V2</translation>
    </message>
    <message>
        <location line="-329"/>
        <source>Subsystem IP Address Conflict</source>
        <translation>子系统 IP 地址冲突</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Subsystem Net Broken</source>
        <translation>子系统网络断开</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fan Abnormal</source>
        <translation>风扇异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Backpanel Temperature Abnormal</source>
        <translation>背板温度异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Memory Card Defective</source>
        <translation>存储卡有缺陷</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Memory Card Damaged</source>
        <translation>存储卡损坏</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Sub-board Plug In</source>
        <translation>子板插入</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sub-board Pull Out</source>
        <translation>子板拔出</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Turn On</source>
        <translation>开机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Trun Off</source>
        <translation>关机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Illegal Shutdown</source>
        <translation>非法关机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Reboot Device</source>
        <translation>本地重启设备</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Login</source>
        <translation>本地登录</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Logout</source>
        <translation>本地注销</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Settings</source>
        <translation>本地配置参数</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Korvane by File</source>
        <translation>本地按文件回放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Korvane by Time</source>
        <translation>本地按时间回放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Start Recording</source>
        <translation>本地开始录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Stop Recording</source>
        <translation>本地停止录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local PTZ Control</source>
        <translation>本地云台控制</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Preview</source>
        <translation>本地预览</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Configuration Time</source>
        <translation>本地配置时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Upgrade</source>
        <translation>本地升级</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Export Recording Files</source>
        <translation>本地导出录像文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Formating HDD</source>
        <translation>本地格式化硬盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Export Config File</source>
        <translation>本地导出配置文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Import Config File</source>
        <translation>本地导入配置文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Backup File</source>
        <translation>本地备份文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Lock Recording Files</source>
        <translation>本地锁定录像文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Unlock Recording Files</source>
        <translation>本地解锁录像文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Manually Clear and Trigger Alarm Locally</source>
        <translation>本地手动清除和触发报警</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Add IPC</source>
        <translation>本地添加网络摄像机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Delete IPC</source>
        <translation>本地删除网络摄像机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Configure IPC</source>
        <translation>本地配置网络摄像机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Start Backup</source>
        <translation>本地开始备份</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Stop Backup</source>
        <translation>本地停止备份</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Backup Start Time</source>
        <translation>本地备份开始时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Backup End Time</source>
        <translation>本地备份结束时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add Local Net Disk</source>
        <translation>本地添加网络硬盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete Local Net Disk</source>
        <translation>本地删除网络硬盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Configure Local Net Disk</source>
        <translation>本地配置网络硬盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Restore Password</source>
        <translation>本地操作：恢复密码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Login</source>
        <translation>远程登录</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Logout</source>
        <translation>远程注销</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Start Recording</source>
        <translation>远程开始录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop Start Recording</source>
        <translation>远程停止录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Establish Transparent Channel</source>
        <translation>建立透明通道</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Disconnect Transparent Channel</source>
        <translation>断开透明通道</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Parameters Remotely</source>
        <translation>远程获取参数</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set Parameters Remotely</source>
        <translation>远程配置参数</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Status Remotely</source>
        <translation>远程获取状态</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Arm Software Remotely</source>
        <translation>远程布防</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Disarm Software Remotely</source>
        <translation>远程撤防</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Reboot</source>
        <translation>远程重启</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Voice Talking Starts</source>
        <translation>语音对讲开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Voice Talking Ends</source>
        <translation>语音对讲结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Upgrade</source>
        <translation>远程升级</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Playback by File Remotely</source>
        <translation>远程按文件回放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Playback by Time Remotely</source>
        <translation>远程按时间回放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>PTZ Control Remotely</source>
        <translation>远程云台控制</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Format HDD</source>
        <translation>远程格式化硬盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Shutdown</source>
        <translation>远程关机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Lock File</source>
        <translation>远程锁定文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Unlock File</source>
        <translation>远程解锁文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Export Config File</source>
        <translation>远程导出配置文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Import Config File</source>
        <translation>远程导入配置文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Export Recording Files Remotely</source>
        <translation>远程导出录像文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Manual Alarm</source>
        <translation>远程手动报警</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Add IPC</source>
        <translation>远程添加网络摄像机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Delete IPC</source>
        <translation>远程删除网络摄像机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Configure IPC</source>
        <translation>远程配置网络摄像机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Intelligent LIB Restart</source>
        <translation>智能库重启</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add Net Disk Remotely</source>
        <translation>远程添加网络硬盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete Net Disk Remotely</source>
        <translation>远程删除网络硬盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Configure Net Disk Remotely</source>
        <translation>远程配置网络硬盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+1"/>
        <location line="+1"/>
        <location line="+1"/>
        <source>mor dak zhuan yong</source>
        <translation>mor dak 专用</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Export Picture File</source>
        <translation>本地操作：导出图片文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Export Picture File</source>
        <translation>远程操作：导出图片文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Delete HDD</source>
        <translation>远程操作：删除硬盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DSP Reboot</source>
        <translation>DSP 重启</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Matrix Switch to Start Trans Video</source>
        <translation>矩阵切换开始传输视频</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Matrix Switch to Stop Trans Video</source>
        <translation>矩阵切换停止传输视频</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set All Subsystem Parameters</source>
        <translation>设置所有子系统参数</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get All Subsystem Parameters</source>
        <translation>获取所有子系统参数</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set Plan Cyclle Group</source>
        <translation>设置计划轮巡组</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Plan Cyclle Group</source>
        <translation>获取计划轮巡组</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Matrix Switch to Start Trans Audio</source>
        <translation>矩阵切换开始传输音频</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Matrix Switch to Stop Trans Audio</source>
        <translation>矩阵切换停止传输音频</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Start dynamic decode</source>
        <translation>开始动态解码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop dynamic decode</source>
        <translation>停止动态解码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get CYC config</source>
        <translation>获取轮巡配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set CYC config</source>
        <translation>设置轮巡配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Start CYC decoder</source>
        <translation>开始轮巡解码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop CYC decoder</source>
        <translation>停止轮巡解码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get decoder chan status</source>
        <translation>获取解码通道状态</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get decoder chan information</source>
        <translation>获取解码通道信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Start passive decoder</source>
        <translation>开始被动解码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop passive decoder</source>
        <translation>停止被动解码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ctrl passive decoder</source>
        <translation>控制被动解码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>reconnect passive decoder</source>
        <translation>重连被动解码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get decoder chan SW</source>
        <translation>获取解码通道开关</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set decoder chan SW</source>
        <translation>设置解码通道开关</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ctrl decoder chan scale</source>
        <translation>控制解码通道缩放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set remote replay</source>
        <translation>设置远程回放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get remote replay</source>
        <translation>获取远程回放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ctrl remote replay</source>
        <translation>控制远程回放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set display config</source>
        <translation>设置显示配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get display config</source>
        <translation>获取显示配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set plan table</source>
        <translation>设置计划表</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get plan table</source>
        <translation>获取计划表</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Start PPPOE</source>
        <translation>启动 PPPoE</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop PPPOE</source>
        <translation>停止 PPPoE</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Upload LOGO</source>
        <translation>上传 LOGO</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local: Configure PIN</source>
        <translation>本地：配置 PIN 码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local: Enable/Disable Wireless Dial-up</source>
        <translation>本地：启用/禁用无线拨号</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Auto Dial-up via Message</source>
        <translation>短信自动拨号</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Auto Dial-up via Calling</source>
        <translation>来电自动拨号</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote: Configure PIN</source>
        <translation>远程：配置 PIN 码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Clear Log</source>
        <translation>清除日志</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Set Auto-Rebuild</source>
        <translation>本地设置自动重建</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Config Hot-Spare Disk</source>
        <translation>本地配置热备盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Create Array</source>
        <translation>本地创建阵列</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Delete Array</source>
        <translation>本地删除阵列</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Migrate Array</source>
        <translation>本地迁移阵列</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Rebuild Array</source>
        <translation>本地重建阵列</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Quick Config</source>
        <translation>本地一键配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Create Virtual Disk</source>
        <translation>本地创建虚拟磁盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Delete Virtual Disk</source>
        <translation>本地删除虚拟磁盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Repair Virtual Disk</source>
        <translation>本地修复虚拟磁盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Expand Virtual Disk</source>
        <translation>本地扩展虚拟磁盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local RAID Adapter Upgrade</source>
        <translation>本地 RAID 卡升级</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Set Auto-Rebuild</source>
        <translation>远程设置自动重建</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Config Hot-Spare Disk</source>
        <translation>远程配置热备盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Create Array</source>
        <translation>远程创建阵列</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Delete Array</source>
        <translation>远程删除阵列</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Migrate Array</source>
        <translation>远程迁移阵列</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Rebuild Array</source>
        <translation>远程重建阵列</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Quick Config</source>
        <translation>远程一键配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Create Virtual Disk</source>
        <translation>远程创建虚拟磁盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Delete Virtual Disk</source>
        <translation>远程删除虚拟磁盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Repair Virtual Disk</source>
        <translation>远程修复虚拟磁盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Expand Virtual Disk</source>
        <translation>远程扩展虚拟磁盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote RAID Adapter Upgrade</source>
        <translation>远程 RAID 卡升级</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Start Capture</source>
        <translation>本地操作：开始抓图</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Stop Capture</source>
        <translation>本地操作：停止抓图</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Operate Label</source>
        <translation>本地操作：标签操作</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Start Capture</source>
        <translation>远程操作：开始抓图</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Stop Capture</source>
        <translation>远程操作：停止抓图</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Operate Tag</source>
        <translation>远程操作：标签操作</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Vedio Out Switch</source>
        <translation>本地操作：视频输出切换</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CABAC Config</source>
        <translation>CABAC 配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: N+1 Config</source>
        <translation>本地操作：N+1 配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: N+1 Config</source>
        <translation>远程操作：N+1 配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Export IPC Config Files</source>
        <translation>本地操作：导出网络摄像机配置文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Import IPC Config Files</source>
        <translation>本地操作：导入网络摄像机配置文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: IPC Upgrade</source>
        <translation>本地操作：网络摄像机升级</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Export IPC Config Files</source>
        <translation>远程操作：导出网络摄像机配置文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Import IPC Config Files</source>
        <translation>远程操作：导入网络摄像机配置文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: IPC Upgrade</source>
        <translation>远程操作：网络摄像机升级</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set Multi master</source>
        <translation>设置多主机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set Multi slave</source>
        <translation>设置多从机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cancel multi master</source>
        <translation>取消多主机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cancel multi slave</source>
        <translation>取消多从机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Display LOGO</source>
        <translation>显示 LOGO</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Hide LOGO</source>
        <translation>隐藏 LOGO</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set DEC delay level</source>
        <translation>设置解码延时级别</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set big screen display area</source>
        <translation>设置大屏显示区域</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cut vedio source</source>
        <translation>裁剪视频源</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set basemap area</source>
        <translation>设置底图区域</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Download basemap</source>
        <translation>下载底图</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cut basemap</source>
        <translation>裁剪底图</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Control elec enlarge</source>
        <translation>控制电子放大</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set output resolution</source>
        <translation>设置输出分辨率</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set trancsparency</source>
        <translation>设置透明度</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set OSD</source>
        <translation>设置 OSD</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Restore dec status</source>
        <translation>恢复解码状态</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Modify Input Config</source>
        <translation>修改输入配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Modify Output Config</source>
        <translation>修改输出配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Modify Virtual LED Config</source>
        <translation>修改虚拟 LED 配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Screen picturepreview</source>
        <translation>屏幕画面预览</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Virtual LED</source>
        <translation>获取虚拟 LED</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Layout</source>
        <translation>获取布局</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>LayoutControl</source>
        <translation>布局控制</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get All Valid Windows</source>
        <translation>获取所有有效窗口</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Single Window Information</source>
        <translation>获取单个窗口信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Control Window</source>
        <translation>控制窗口</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Layout List</source>
        <translation>获取布局列表</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Layout Control</source>
        <translation>布局控制</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set Layout</source>
        <translation>设置布局</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Input Signal List</source>
        <translation>获取输入信号列表</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Plan List</source>
        <translation>获取预案列表</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set Plan</source>
        <translation>设置预案</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Control Plan</source>
        <translation>控制预案</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Control Screen</source>
        <translation>控制屏幕</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add Net Siganl</source>
        <translation>添加网络信号源</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set Net Siganl</source>
        <translation>设置网络信号源</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set DecodeBoard Config</source>
        <translation>设置解码板配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Decoding Board Parameters</source>
        <translation>获取解码板参数</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Device Information</source>
        <translation>获取设备信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Update Picture</source>
        <translation>更新图片</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set User Password</source>
        <translation>设置用户密码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add Scene</source>
        <translation>添加场景</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete Scene</source>
        <translation>删除场景</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete Net Siganl</source>
        <translation>删除网络信号源</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add Plan</source>
        <translation>添加预案</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete Plan</source>
        <translation>删除预案</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set External Matrix Config</source>
        <translation>设置外部矩阵配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get User Settings</source>
        <translation>获取用户配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set User Config</source>
        <translation>设置用户配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Video Wall Connection</source>
        <translation>获取电视墙连接</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Configure Display Wall Connection</source>
        <translation>配置电视墙连接</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Video Wall Scene</source>
        <translation>获取电视墙场景</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set Wall Scene Param</source>
        <translation>设置电视墙场景参数</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Get Current Scene</source>
        <translation>获取当前场景</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Switch Scene</source>
        <translation>切换场景</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Bring the Video Wall Window to Front</source>
        <translation>电视墙窗口置顶</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Bring the Video Wall Window to Back</source>
        <translation>电视墙窗口置底</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Delete HDD</source>
        <translation>本地操作：删除硬盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Switch Output</source>
        <translation>本地操作：切换输出</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: HDD Detect</source>
        <translation>本地操作：硬盘检测</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Device Type Configuration</source>
        <translation>本地操作：设备类型配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Device Type Configuration</source>
        <translation>远程操作：设备类型配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Spare Device Configuration</source>
        <translation>本地操作：备机配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Spare Device Configuration</source>
        <translation>远程操作：备机配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Delete Working Device</source>
        <translation>本地操作：删除工作机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Delete Working Device</source>
        <translation>远程操作：删除工作机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Add Working Device</source>
        <translation>本地操作：添加工作机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Add Working Device</source>
        <translation>远程操作：添加工作机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local: Export Heat Map</source>
        <translation>本地：导出热度图</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local: Export Heat Map Flow</source>
        <translation>本地：导出热度图流量</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote: Send Message</source>
        <translation>远程：发送短信</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local: Send Message</source>
        <translation>本地：发送短信</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Send Alarm Messages</source>
        <translation>发送报警短信</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Receive Messages</source>
        <translation>接收短信</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local: Search Messages</source>
        <translation>本地：搜索短信</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote: Search Messages</source>
        <translation>远程：搜索短信</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local: View Messages</source>
        <translation>本地：查看短信</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote: View Messages</source>
        <translation>远程：查看短信</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote: Enable Wireless Dial-up</source>
        <translation>远程：启用无线拨号</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote: Disable Wireless Dial-up</source>
        <translation>远程：禁用无线拨号</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local: Configure White List</source>
        <translation>本地：配置白名单</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote: Configure White List</source>
        <translation>远程：配置白名单</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local: Configure Wireless Dial-up Parameters</source>
        <translation>本地：配置无线拨号参数</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote: Configure Wireless Dial-up Parameters</source>
        <translation>远程：配置无线拨号参数</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local: Configure Wireless Dial-up Schedule</source>
        <translation>本地：配置无线拨号计划</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote: Configure Wireless Dial-up Schedule</source>
        <translation>远程：配置无线拨号计划</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Platform Operations</source>
        <translation>平台操作</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Restore Defaults</source>
        <translation>远程操作：恢复默认参数</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Restore Defaults</source>
        <translation>本地操作：恢复默认参数</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set Volumn</source>
        <translation>设置音量</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set Volumn Intercom</source>
        <translation>设置对讲音量</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>VCA Configuration</source>
        <translation>智能配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Set Raid Speed</source>
        <translation>本地操作：设置 RAID 速度</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Set Raid Speed</source>
        <translation>远程操作：设置 RAID 速度</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Create Storage Pool</source>
        <translation>远程操作：创建存储池</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Delete Storage Pool</source>
        <translation>远程操作：删除存储池</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Delete Picture(s)</source>
        <translation>远程操作：删除图片</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Delete Record File</source>
        <translation>远程操作：删除录像文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Enable Cloud System</source>
        <translation>远程操作：启用云存储</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Disable Cloud System</source>
        <translation>远程操作：禁用云存储</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Set Storage Pool Parameters</source>
        <translation>远程操作：设置存储池参数</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Set Storage Pool Capacity</source>
        <translation>远程操作：设置存储池容量</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote: Configure SIP Server</source>
        <translation>远程：配置 SIP 服务器</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local: Configure SIP Server</source>
        <translation>本地：配置 SIP 服务器</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local: Export Black-white List</source>
        <translation>本地：导出黑白名单</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local: Import Black-white List</source>
        <translation>本地：导入黑白名单</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote: Export Black-white List</source>
        <translation>远程：导出黑白名单</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote: Import Black-white List</source>
        <translation>远程：导入黑白名单</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Activation</source>
        <translation>本地操作：激活</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Activation</source>
        <translation>远程操作：激活</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Local Operation: Factory Defaults</source>
        <translation>本地操作：恢复出厂设置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remote Operation: Factory Defaults</source>
        <translation>远程操作：恢复出厂设置</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Decoder Stop Watchdog</source>
        <translation>解码器停止看门狗</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Decoder Start Watchdog</source>
        <translation>解码器启动看门狗</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>FD Error</source>
        <translation>FD 错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Net Status Error</source>
        <translation>网络状态错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Dsp Error</source>
        <translation>DSP 错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Board Temperature Error</source>
        <translation>板卡温度错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Link Error</source>
        <translation>连接错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Video Frame Unstable</source>
        <translation>视频帧不稳定</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Invalid data exceed</source>
        <translation>无效数据超限</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CPU busy</source>
        <translation>CPU 繁忙</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ETher busy</source>
        <translation>网口繁忙</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>PCIE busy</source>
        <translation>PCIE 繁忙</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Config file bad</source>
        <translation>配置文件损坏</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>System file bad</source>
        <translation>系统文件损坏</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Memery error</source>
        <translation>内存错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Log File deleted</source>
        <translation>日志文件已删除</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>POE Power Exception Information</source>
        <translation>POE 供电异常信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>HDD Information</source>
        <translation>硬盘信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>SMART Information</source>
        <translation>SMART 信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Start Recording</source>
        <translation>开始录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop Recording</source>
        <translation>停止录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Recording Timeout</source>
        <translation>录像超时</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Device Connect the front-end(IPC,etc.)</source>
        <translation>设备连接前端(网络摄像机等)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Device Disconnect the front-end(IPC,etc.)</source>
        <translation>设备断开前端(网络摄像机等)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Network HDD Information</source>
        <translation>网络硬盘信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Raid Information</source>
        <translation>RAID 信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Server Status Information</source>
        <translation>服务器状态信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Start Work Device Backuping</source>
        <translation>开始工作机备份</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop Work Device Backuping</source>
        <translation>停止工作机备份</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Backup Device Information</source>
        <translation>备份设备信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Start ANR Recording</source>
        <translation>开始断网续传录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop ANR Recording</source>
        <translation>停止断网续传录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>IP Camera ANR Record Duration Add</source>
        <translation>网络摄像机断网续传录像时段增加</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>IP Camera ANR Record Duration Delete</source>
        <translation>网络摄像机断网续传录像时段删除</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Start Capture</source>
        <translation>开始抓图</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop Capture</source>
        <translation>停止抓图</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete Expired Picture Files</source>
        <translation>删除过期图片文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Login Server</source>
        <translation>登录服务器</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Relogin Server</source>
        <translation>重新登录服务器</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Logout Server</source>
        <translation>注销服务器</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Recording Synchronization Start</source>
        <translation>录像同步开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Recording Synchronization Stop</source>
        <translation>录像同步停止</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Recording Synchronization Completed</source>
        <translation>录像同步完成</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Recording Synchronization Exception</source>
        <translation>录像同步异常</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Global Error Information</source>
        <translation>全局错误信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Buffer State</source>
        <translation>缓冲区状态</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Platform Information</source>
        <translation>平台信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Wireless Dial-up Status</source>
        <translation>无线拨号状态</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Unlock Record</source>
        <translation>开锁记录</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Alarm Record</source>
        <translation>报警记录</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Talk Record</source>
        <translation>对讲记录</translation>
    </message>
    <message>
        <location filename="../module/Log/LogTrans.cpp" line="+46"/>
        <source>Alarm</source>
        <translation>报警</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Exception</source>
        <translation>异常</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Operation</source>
        <translation>操作</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Information</source>
        <translation>信息</translation>
    </message>
</context>
<context>
    <name>SearchBarWidget</name>
    <message>
        <location filename="../ui/PlayBackPage/SearchBarWidget.ui" line="+53"/>
        <source>Mode:</source>
        <translation>模式：</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Partition</source>
        <translation>分区</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Disk</source>
        <translation>磁盘</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Select:</source>
        <translation>选择：</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Time:</source>
        <translation>时间：</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <location line="+140"/>
        <source>Please choose the search mode and the corresponding partion(s) or disk(s).If no video found, please try to use another search mode.</source>
        <translation>请选择搜索模式及相应的分区或磁盘。如果未找到录像，请尝试其他搜索模式。</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>No data temporarily, please search file.</source>
        <translation>暂无数据，请搜索文件。</translation>
    </message>
    <message>
        <location filename="../ui/PlayBackPage/RecordTree.cpp" line="+111"/>
        <source>channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <location filename="../ui/PlayBackPage/SearchBarWidget.cpp" line="+35"/>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Scheduled record</source>
        <translation>定时录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Motion detection</source>
        <translation>移动侦测</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Alarm record</source>
        <translation>报警录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Motion detection| Alarm | CashOut</source>
        <translation>移动侦测 | 报警 | 取款</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Motion detection &amp; Alarm | CashIn</source>
        <translation>移动侦测 &amp; 报警 | 存款</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Command trigger</source>
        <translation>命令触发</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Manually record</source>
        <translation>手动录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Shake record</source>
        <translation>震动录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Enviroment record</source>
        <translation>环境报警录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>VCA record</source>
        <translation>智能录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>PIR alarm</source>
        <translation>PIR 报警</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Wireless alarm</source>
        <translation>无线报警</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Callhelp alarm</source>
        <translation>呼救报警</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>All event alarm</source>
        <translation>全部事件报警</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Intelligent transportation</source>
        <translation>智能交通</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Others</source>
        <translation>其他</translation>
    </message>
    <message>
        <location line="+140"/>
        <source>Disk </source>
        <translation>磁盘 </translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Please select partition(s) or disk(s).</source>
        <translation>请选择分区或磁盘。</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop the video play?</source>
        <translation>是否停止视频播放？</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>No video found!</source>
        <translation>未找到录像！</translation>
    </message>
</context>
<context>
    <name>SearchThread</name>
    <message>
        <location filename="../module/SearchThread.cpp" line="+29"/>
        <location line="+3"/>
        <source>DVR Video</source>
        <translation>DVR 录像</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>Vantel Video</source>
        <translation>Vantel 录像</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Encoder Video</source>
        <translation>编码器录像</translation>
    </message>
    <message>
        <location line="+125"/>
        <source>Disk</source>
        <translation>磁盘</translation>
    </message>
</context>
<context>
    <name>SettingWidget</name>
    <message>
        <location filename="../ui/SettingPage/SettingWidget.ui" line="+6"/>
        <source>SettingWidget</source>
        <translation>设置</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Capture Setting</source>
        <translation>抓图设置</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Picture Type:</source>
        <translation>图片格式：</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+10"/>
        <location line="+10"/>
        <source>Save Path:</source>
        <translation>保存路径：</translation>
    </message>
    <message>
        <location line="-15"/>
        <source>Clip Setting</source>
        <translation>剪辑设置</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+10"/>
        <source>File Package Size:</source>
        <translation>文件打包大小：</translation>
    </message>
    <message>
        <location line="-3"/>
        <source>Download Setting</source>
        <translation>下载设置</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location filename="../ui/SettingPage/SettingWidget.cpp" line="+58"/>
        <source>Settings.xml is damaged: defaults are shown.</source>
        <translation>Settings.xml 已损坏：当前显示默认设置。</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>BMP</source>
        <translation>BMP</translation>
    </message>
    <message>
        <location line="+101"/>
        <location line="+81"/>
        <source>The snapshot folder cannot be written.</source>
        <translation>抓图文件夹无法写入。</translation>
    </message>
    <message>
        <location line="-80"/>
        <location line="+86"/>
        <source>The clip folder cannot be written.</source>
        <translation>剪辑文件夹无法写入。</translation>
    </message>
    <message>
        <location line="-85"/>
        <location line="+91"/>
        <source>The download folder cannot be written.</source>
        <translation>下载文件夹无法写入。</translation>
    </message>
    <message>
        <location line="-79"/>
        <source>Save failed.</source>
        <translation>保存失败。</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Save successful.</source>
        <translation>保存成功。</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save new settings?</source>
        <translation>是否保存新的设置？</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Select Directory</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The file path is too long.</source>
        <translation>文件路径过长。</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>At least 512M disk space is need.</source>
        <translation>至少需要 512M 磁盘空间。</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+6"/>
        <source>At least 2G disk space is need.</source>
        <translation>至少需要 2G 磁盘空间。</translation>
    </message>
</context>
<context>
    <name>SinglePlaybackWindow</name>
    <message>
        <location filename="../ui/PlaybackWindow/SinglePlaybackWindow.cpp" line="+146"/>
        <source>Capture</source>
        <translation>抓图</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+18"/>
        <location line="+259"/>
        <location line="+18"/>
        <location line="+367"/>
        <location line="+37"/>
        <location line="+6"/>
        <source>Start Recording</source>
        <translation>开始录像</translation>
    </message>
    <message>
        <location line="-704"/>
        <location line="+253"/>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <location line="-252"/>
        <source>Stop Play</source>
        <translation>停止播放</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Slow Speed</source>
        <translation>减速</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fast Speed</source>
        <translation>加速</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Frame</source>
        <translation>单帧</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Digital Zoom</source>
        <translation>电子放大</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DownLoad</source>
        <translation>下载</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Snapshot</source>
        <translation>抓图</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+683"/>
        <source>Open Sound</source>
        <translation>打开声音</translation>
    </message>
    <message>
        <location line="-680"/>
        <location line="+664"/>
        <source>Full Screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <location line="-563"/>
        <location line="+405"/>
        <source>start recording failed.</source>
        <translation>开始录像失败。</translation>
    </message>
    <message>
        <location line="-306"/>
        <location line="+20"/>
        <source>Start</source>
        <translation>播放</translation>
    </message>
    <message>
        <location line="+34"/>
        <location line="+428"/>
        <source>Stop Recording</source>
        <translation>停止录像</translation>
    </message>
    <message>
        <location line="-343"/>
        <location line="+53"/>
        <location line="+4"/>
        <source>Cannot get video from disk.</source>
        <translation>无法从磁盘获取视频。</translation>
    </message>
    <message>
        <location line="-51"/>
        <source>Failed to play video.</source>
        <translation>视频播放失败。</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The video has reach the end.</source>
        <translation>视频已播放到结尾。</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+137"/>
        <source>At least 2G disk space is need.</source>
        <translation>至少需要 2G 磁盘空间。</translation>
    </message>
    <message>
        <location line="-129"/>
        <source>Recording stopped: the clip could not be written.</source>
        <translation>录像已停止：剪辑文件无法写入。</translation>
    </message>
    <message>
        <location line="+132"/>
        <source>Recording failed: the clip folder cannot be written.</source>
        <translation>录像失败：剪辑文件夹无法写入。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>start recording.</source>
        <translation>开始录像。</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>At least 512M disk space is need.</source>
        <translation>至少需要 512M 磁盘空间。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Snapshot failed: the snapshot folder cannot be written.</source>
        <translation>抓图失败：抓图文件夹无法写入。</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Snapshot failed.</source>
        <translation>抓图失败。</translation>
    </message>
    <message>
        <location line="+115"/>
        <location line="+36"/>
        <source>Close Sound</source>
        <translation>关闭声音</translation>
    </message>
    <message>
        <location line="-16"/>
        <source>Exit Full Screen</source>
        <translation>退出全屏</translation>
    </message>
</context>
<context>
    <name>TipDialog</name>
    <message>
        <location filename="../ui/Common/TipDialog.ui" line="+14"/>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <location line="+62"/>
        <source>sure</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <location filename="../ui/Korvane/TitleBar.ui" line="+6"/>
        <source>TitleBar</source>
        <translation>标题栏</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Korvane</source>
        <translation>Korvane</translation>
    </message>
</context>
<context>
    <name>UpgradeTool</name>
    <message>
        <location filename="../ui/Korvane/UpgradeTool.cpp" line="+68"/>
        <source>%1 (line %2, column %3)</source>
        <translation>%1（第 %2 行，第 %3 列）</translation>
    </message>
    <message>
        <location line="+36"/>
        <location line="+1"/>
        <location line="+158"/>
        <location line="+33"/>
        <source>Upgrade</source>
        <translation>升级</translation>
    </message>
    <message>
        <location line="-124"/>
        <source>No update server is set.</source>
        <translation>未设置更新服务器。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cannot reach the update server.</source>
        <translation>无法连接更新服务器。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The update server sent damaged update information.</source>
        <translation>更新服务器返回的更新信息已损坏。</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The update settings (Upgrade.xml) cannot be read: %1</source>
        <translation>无法读取升级设置（Upgrade.xml）：%1</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>The update could not be downloaded.</source>
        <translation>无法下载更新。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The update could not be downloaded: the temporary folder is full or cannot be written.</source>
        <translation>无法下载更新：临时文件夹已满或无法写入。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The downloaded update is damaged.</source>
        <translation>下载的更新已损坏。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The update could not be started.</source>
        <translation>无法启动更新。</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Upgrade.xml cannot be written: the choice holds until Korvane ends.</source>
        <translation>Upgrade.xml 无法写入：此选择仅在本次 Korvane 运行期间有效。</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>An earlier download of the update is still stopping. Try again in a moment.</source>
        <translation>上一次的升级下载仍在停止中，请稍后再试。</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Downloading the update...</source>
        <translation>正在下载更新...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>UpgradeToolClass</name>
    <message>
        <location filename="../ui/Korvane/UpgradeTool.ui" line="+8"/>
        <source>UpgradeTool</source>
        <translation>升级</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>New version found</source>
        <translation>发现新版本</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>V1.0.0</source>
        <translation>V1.0.0</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>No Prompt</source>
        <translation>不再提示</translation>
    </message>
</context>
<context>
    <name>VideoTimeSliderWidget</name>
    <message>
        <location filename="../ui/PlayBackPage/VideoTimeSliderWidget.ui" line="+14"/>
        <source>VideoTimeSliderWidget</source>
        <translation>时间轴</translation>
    </message>
    <message>
        <location filename="../ui/PlayBackPage/VideoTimeSliderWidget.cpp" line="+18"/>
        <source>window01</source>
        <translation>窗口01</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>window02</source>
        <translation>窗口02</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>window03</source>
        <translation>窗口03</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>window04</source>
        <translation>窗口04</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>window05</source>
        <translation>窗口05</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>window06</source>
        <translation>窗口06</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>window07</source>
        <translation>窗口07</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>window08</source>
        <translation>窗口08</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>window09</source>
        <translation>窗口09</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>window10</source>
        <translation>窗口10</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>window11</source>
        <translation>窗口11</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>window12</source>
        <translation>窗口12</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>window13</source>
        <translation>窗口13</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>window14</source>
        <translation>窗口14</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>window15</source>
        <translation>窗口15</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>window16</source>
        <translation>窗口16</translation>
    </message>
</context>
<context>
    <name>zemui::BaseDialog</name>
    <message>
        <location filename="../../platform/tolvaro/Windows.cpp" line="+337"/>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>zemui::Progress</name>
    <message>
        <location filename="../../platform/tolvaro/SmallWidgets.cpp" line="+171"/>
        <source>Loading...</source>
        <translation>正在加载...</translation>
    </message>
</context>
<context>
    <name>zemui::RangeDateTimeEdit</name>
    <message>
        <location filename="../../platform/tolvaro/LineEdits.cpp" line="+177"/>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>End</source>
        <translation>结束</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>zemui::SnapshotInfoWnd</name>
    <message>
        <location filename="../../platform/tolvaro/Messages.cpp" line="+307"/>
        <source>Snapshot saved:</source>
        <translation>抓图已保存：</translation>
    </message>
</context>
<context>
    <name>zemui::VolumeButton</name>
    <message>
        <location filename="../../platform/tolvaro/SmallWidgets.cpp" line="-85"/>
        <source>Sound</source>
        <translation>声音</translation>
    </message>
    <message>
        <location line="+75"/>
        <source>Volume</source>
        <translation>音量</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Sound off</source>
        <translation>声音关闭</translation>
    </message>
</context>
<context>
    <name>zemui::WarningDlg</name>
    <message>
        <location filename="../../platform/tolvaro/Messages.cpp" line="+56"/>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
</TS>
