/*
 * Holds the whole page at "/" as one string literal: its markup, styles and script. The script
 * keeps its state in total, which stays null until the watch delivers a number, and show() does
 * nothing while it is null. A put event replaces total and redraws. A one-second timer also
 * redraws, working out the remainder afresh from the browser's clock, so a late tick causes no
 * drift. With 34300000 seconds left, totalDays is 396, which gives 1 year, 1 month and 1 day, then
 * 23 hours, 46 minutes and 40 seconds. The month in Date.UTC counts from 0, so 7 is August.
 */
#include "server/HomePage.h"

namespace frogjump::server {
namespace {

// The counter is a lifetime in seconds from the birth date; the page shows what is left of it
// as the game does: years of 365 days and months of 30, every part truncated towards zero.
constexpr std::string_view PAGE = R"html(<!DOCTYPE html>
<html lang="zh">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>frogjump</title>
<style>
  body { font-family: sans-serif; background: #20303a; color: #f4f4f4; text-align: center;
         margin: 0; padding: 2em 1em; }
  h1 { font-size: 3em; margin: 0.2em 0; }
  #counter { font-size: 1.6em; margin: 0.5em 0 0.2em; }
  #counter span { font-weight: bold; color: #ffd75e; }
  #status { color: #a8b8c0; min-height: 1.4em; }
  a { color: #ffd75e; font-size: 1.3em; }
  code { background: #101820; padding: 0.2em 0.4em; border-radius: 4px; }
</style>
</head>
<body>
<h1>frogjump</h1>
<p>世界剩余的时间</p>
<p id="counter"><span id="years">0</span> 年 <span id="months">0</span> 月
  <span id="days">0</span> 天 <span id="hours">0</span> 时 <span id="minutes">0</span> 分
  <span id="seconds">0</span> 秒</p>
<p id="status">连接中…</p>
<h2>怎么玩</h2>
<p>按住屏幕蓄力，松开跳到下一个台子。每次落地都是一秒。</p>
<h2>获取游戏</h2>
<p id="play"><a href="/play/">在浏览器里玩</a></p>
<p>也可以构建 frogjump 后运行 <code>./run</code>，或让游戏连接本服务器：</p>
<p><code id="connect">frogjump --server</code></p>
<script>
"use strict";
const BIRTH_MS = Date.UTC(1926, 7, 17);
const YEAR_DAYS = 365, MONTH_DAYS = 30;
let total = null;

function show() {
  if (total === null) return;
  const s = total - Math.trunc((Date.now() - BIRTH_MS) / 1000);
  const totalDays = Math.trunc(s / 86400);
  const years = Math.trunc(totalDays / YEAR_DAYS);
  const rest = totalDays - years * YEAR_DAYS;
  const months = Math.trunc(rest / MONTH_DAYS);
  const parts = {years: years, months: months, days: rest - months * MONTH_DAYS,
                 hours: Math.trunc(s / 3600) % 24, minutes: Math.trunc(s / 60) % 60,
                 seconds: s % 60};
  for (const name in parts) document.getElementById(name).textContent = parts[name];
}

document.getElementById("connect").textContent = "frogjump --server " + location.origin;
// A server started without --web-root has no game to hand to browsers: the link says so instead.
const noWebGame = () => { document.getElementById("play").textContent = "本服务器暂未提供网页版"; };
fetch("/play/", {method: "HEAD"}).then((answer) => { if (!answer.ok) noWebGame(); }, noWebGame);
const watch = new EventSource("/v1/db/totalSeconds");
watch.addEventListener("put", (event) => {
  const value = JSON.parse(event.data).data;
  total = typeof value === "number" ? value : null;
  document.getElementById("status").textContent = total === null ? "暂无数据" : "";
  show();
});
watch.onerror = () => { document.getElementById("status").textContent = "正在重新连接…"; };
setInterval(show, 1000);
</script>
</body>
</html>
)html";

}  // namespace

// The view points into a literal that lives as long as the process, so callers may keep it without
// copying. The text is the same for every caller: the browser itself fills in the server's address
// from location.origin.
std::string_view HomePage() {
    return PAGE;
}

}  // namespace frogjump::server
