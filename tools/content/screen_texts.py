"""Texts of the screens' own messages (the back key's quit question, the
settings page's documents, the report form's answer, the play-time tasks,
the empty talent castle). Kept apart so they are appended after every other
row of the language table. Each row: key, Simplified Chinese, English and,
where the character map would choose wrongly, the Traditional Chinese."""

# The play-time tasks of the daily task page's play-time tab: id, minutes
# played today, rewards (item, count before the economy's factor).
PLAY_TIME_TASKS = [
    ("PT_301", 10, [("IN00001", 200), ("IA00001", 10)]),
    ("PT_302", 30, [("IN00002", 20), ("IA00001", 10)]),
    ("PT_303", 60, [("IN00002", 40), ("IA00001", 20)]),
]

SCREEN_TEXTS = [
    # The back key's question before quitting
    ("Quit_Title", "退出游戏", "Quit"),
    ("Quit_Text", "确定要退出游戏吗？", "Do you want to quit the game?"),
    ("Quit_Confirm", "退出", "Quit"),
    # A hand card's drag cut off by a page opening over the battle
    ("Drag_Interrupted", "拖动被打断，卡牌已回到手中", "The drag was interrupted; the card is back in your hand",
     "拖動被打斷，卡牌已回到手中"),
    # The talent castle before its first floor
    ("Castle_EmptyFloor", "建造第一层楼，获得三个天赋槽", "Build the first floor for three talent slots",
     "建造第一層樓，獲得三個天賦槽"),
    # The report form's answer: this build sends nothing
    ("Report_NotSent", "本版本离线运行，无法发送报告；你的报告已写入本机的游戏日志。",
     "This offline build cannot send reports; yours was written to the game's log on this device.",
     "本版本離線運行，無法發送報告；你的報告已寫入本機的遊戲日誌。"),
    # The settings page's two documents (this build has no web pages for them)
    ("Doc_UserAgreement",
     "本游戏免费提供，按现状提供，不作任何担保。游戏中的广告是测试页面，不播放真实广告；所有购买只使用游戏内货币，不涉及真实货币。",
     "The game is free and provided as it is, without warranty. Its advertisements are test pages that show no "
     "real ads, and every purchase uses in-game currency only, never real money.",
     "本遊戲免費提供，按現狀提供，不作任何擔保。遊戲中的廣告是測試頁面，不播放真實廣告；所有購買只使用遊戲內貨幣，不涉及真實貨幣。"),
    ("Doc_Privacy",
     "本游戏离线运行，不收集任何个人信息。进度只保存在本机；统计事件只写入本机文件 analytics.jsonl，不会发送到任何地方。",
     "The game runs offline and collects no personal data. Your progress stays on this device; analytics events "
     "are written to a local file (analytics.jsonl) and never sent anywhere.",
     "本遊戲離線運行，不收集任何個人信息。進度只保存在本機；統計事件只寫入本機文件 analytics.jsonl，不會發送到任何地方。"),
]
SCREEN_TEXTS += [(f"Task_Desc_{tid}", f"今日游戏{m}分钟", f"Play for {m} minutes today", f"今日遊戲{m}分鐘")
                 for tid, m, _ in PLAY_TIME_TASKS]
