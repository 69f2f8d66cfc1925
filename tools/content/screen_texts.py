"""Texts of the screens' own messages (the back key's quit question, the
settings page's documents, the report form's answer, the play-time tasks,
the empty talent castle). Kept apart so they are appended after every other
row of the language table."""

SCREEN_TEXTS = [
    # The back key's question before quitting
    ("Quit_Title", "退出游戏", "Quit"),
    ("Quit_Text", "确定要退出游戏吗？", "Do you want to quit the game?"),
    ("Quit_Confirm", "退出", "Quit"),
]
