#!/usr/bin/env python3
"""Makes the lesson the browser tests export: media made with ffmpeg, file names with blanks,
quotes, "&", "<" and Chinese, a text that looks like markup, a global music box, an animation
and attached resources (one of them missing). Writes FOLDER/lesson.epm and FOLDER/expected.json
(what each page must show)."""

import json
import os
import shutil
import subprocess
import sys

TOKEN = "★○换行●☆"


def gbk(text):
    return b"".join(c.encode("gbk") if ord(c) < 0x10000 else c.encode("gb18030") for c in text)


def esc(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quote;").replace("'", "&apos;"))


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True)


def element(name, attrs, text):
    a = " ".join(f'{k}="{esc(str(v))}"' for k, v in attrs)
    return f"\t\t<{name} {a}>{esc(text)}</{name}>"


def geometry(left, top, width, height):
    return [("左边", left), ("顶边", top), ("宽度", width), ("高度", height)]


def main():
    folder, shared = sys.argv[1], sys.argv[2]
    media = os.path.join(folder, "素材 files")
    os.makedirs(media, exist_ok=True)
    p = lambda name: os.path.join(media, name)

    ffmpeg("-f", "lavfi", "-i", "testsrc=size=1024x768:rate=1", "-frames:v", "1", p("背景 1.png"))
    ffmpeg("-f", "lavfi", "-i", "smptebars=size=200x150:rate=1", "-frames:v", "1",
           p('图 "引号" & <尖>.png'))
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-c:v", "libx264",
           "-pix_fmt", "yuv420p", p("片段 A&B.mp4"))
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-q:a", "6", p("背景 音乐.mp3"))
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=660:duration=1", "-c:a", "wmav2", p("提示'音.wma"))
    ffmpeg("-f", "lavfi", "-i", "smptebars=size=120x90:rate=1", "-frames:v", "1", p("条 纹.bmp"))
    shutil.copy(os.path.join(shared, "swf-samples", "simple_shapes-layers", "test.swf"),
                p("动画 1.swf"))
    with open(p("讲义 <1>.txt"), "w", encoding="utf-8") as f:
        f.write("讲义\n")

    script_text = '<img src=x onerror="window.__injected=1">' + TOKEN + "A & B < C \"引号\" '单'"
    pages = [
        {
            "background": p("背景 1.png"),
            "components": [
                ("文本框1", geometry(150, 40, 724, 60) + [("对齐方式", 1), ("允许多行", "假"),
                  ("文本颜色", 0), ("字体", "宋体,26,假,假,假,假")], "第一页 标题"),
                ("文本框2", geometry(40, 130, 420, 120) + [("对齐方式", 0), ("允许多行", "真"),
                  ("文本颜色", 255), ("字体", "黑体,18,真,假,真,假")], script_text),
                ("图片框1", geometry(600, 140, 200, 150) + [("边框", 5), ("背景颜色", 16777215),
                  ("显示方式", 1), ("播放动画", "假")], p('图 "引号" & <尖>.png')),
                ("视频框1", geometry(600, 320, 160, 120) + [("边框", 1),
                  ("背景颜色", 0)], p("片段 A&B.mp4")),
                ("音乐框1", geometry(40, 300, 32, 32) + [("播放方式", "自动播放"),
                  ("播放次数", "3"), ("全局播放", "真")], p("背景 音乐.mp3")),
                ("动画框1", geometry(300, 320, 160, 120), p("动画 1.swf")),
            ],
            "resources": [("图片", [p('图 "引号" & <尖>.png')]),
                          ("视频", ["D:\\缺少\\不存在 的.avi"]),
                          ("文档", [p("讲义 <1>.txt")])],
        },
        {
            "background": "#背景2",
            "components": [
                ("文本框1", geometry(100, 100, 600, 50) + [("对齐方式", 2), ("允许多行", "假"),
                  ("文本颜色", 32768), ("字体", "楷体,20,假,真,假,真")], "第二页"),
                ("音乐框1", geometry(40, 300, 32, 32) + [("播放方式", "点击后播放"),
                  ("播放次数", "1"), ("全局播放", "假")], p("提示'音.wma")),
                ("图片框1", geometry(300, 300, 120, 90) + [("边框", 0), ("背景颜色", 16777215),
                  ("显示方式", 0), ("播放动画", "假")], p("条 纹.bmp")),
            ],
            "resources": [],
        },
        {
            "background": "",
            "components": [
                ("文本框1", geometry(10, 10, 300, 40) + [("对齐方式", 0), ("允许多行", "假"),
                  ("文本颜色", 0), ("字体", "微软雅黑,16,假,假,假,假")], "第三页"),
            ],
            "resources": [],
        },
    ]

    lines = ['<?xml version="1.0" encoding="gb2312"?>', "<浏览器测试课件>#背景1"]
    expected = {"pages": []}
    for n, page in enumerate(pages, 1):
        lines.append(f'\t<页面{n} 顺序="{n}">{esc(page["background"])}')
        shown = []
        for name, attrs, text in page["components"]:
            lines.append(element(name, attrs, text))
            a = dict(attrs)
            shown.append({"name": name, "left": a["左边"], "top": a["顶边"], "width": a["宽度"],
                          "height": a["高度"],
                          "text": text.replace(TOKEN, "\n") if name.startswith("文本框") else None})
        if page["resources"]:
            count = sum(len(files) for _, files in page["resources"])
            lines.append(f"\t\t<附加资源>{count}")
            for category, files in page["resources"]:
                lines.append(f"\t\t\t<{category}>{esc(';'.join(files))}</{category}>")
            lines.append("\t\t</附加资源>")
        lines.append(f"\t</页面{n}>")
        expected["pages"].append({"components": shown})
    lines.append("</浏览器测试课件>")
    with open(os.path.join(folder, "lesson.epm"), "wb") as f:
        f.write(gbk("\r\n".join(lines)))
    with open(os.path.join(folder, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(expected, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
