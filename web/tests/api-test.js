// The page module's calls (web/Api.h) under node: the report of no file is the node command's, the
// settings table follows the plugin's default file, and an edit changes one value and nothing else.
//   node api-test.js zephyrun-web.js Zephyrun.ini missing-file-report.html PATH
// (PATH: the missing file the command was given; the page names a file it is handed "Zephyrun.ini")
"use strict";
const assert = require("assert");
const fs = require("fs");
const [modulePath, defaultFile, missingReport, missingPath] = process.argv.slice(2);

require(modulePath)().then((zephyrun) => {
  const shipped = new Uint8Array(fs.readFileSync(defaultFile));
  const shippedText = Buffer.from(shipped).toString("utf8");

  // No file: the page's report is the command's for a path with nothing there.
  const commandReport = fs.readFileSync(missingReport, "utf8").split(missingPath).join("Zephyrun.ini");
  assert.strictEqual(zephyrun.report(null), commandReport, "report of no file");

  // Every setting with the default the shipped file writes, in force when that file is read.
  const rows = zephyrun.settings(shipped);
  const written = new Map();
  let table = "";
  for (const line of shippedText.split("\n")) {
    const header = /^\[(\w+)\]/.exec(line);
    const pair = /^(\w+) = "([^"]*)"/.exec(line);
    if (header) table = header[1];
    if (pair) written.set(table + "." + pair[1], pair[2]);
  }
  assert.strictEqual(rows.length, written.size, "one row per setting of the file");
  for (const row of rows) {
    const name = row.section + "." + row.key;
    assert.ok(written.has(name), name + " is in the shipped file");
    const same = (a, b) => row.type === "float" || row.type === "int" ? Math.fround(Number(a)) === Math.fround(Number(b)) : a === b;
    assert.ok(same(row.inForce, written.get(name)), name + " in force: " + row.inForce);
    if (row.key !== "LogLevel") assert.strictEqual(row.default, written.get(name), name + " default");
    assert.ok(["bool", "string", "int", "float"].includes(row.type), name + " type");
    if (row.type === "float") assert.strictEqual(typeof row.min, "number", name + " min");
  }
  const button = rows.find((row) => row.key === "ControllerButton");
  assert.deepStrictEqual(button.choices.slice(0, 8), ["A", "B", "X", "Y", "LB", "RB", "LT", "RT"]);
  const rate = rows.find((row) => row.key === "MultiplierDownRate");
  assert.deepStrictEqual([rate.min, rate.max, rate.rule], [0, 0.98, "0 to 0.98"]);

  // One value edited: that line alone differs, and the plugin holds the new value.
  const edited = zephyrun.edit(shipped, "GeneralMajor", "MultiplierUpRate", "1.2");
  const before = shippedText.split("\n");
  const after = Buffer.from(edited).toString("utf8").split("\n");
  assert.strictEqual(after.length, before.length);
  const changed = after.filter((line, i) => line !== before[i]);
  assert.deepStrictEqual(changed, ['MultiplierUpRate = "1.2"']);
  assert.strictEqual(zephyrun.settings(edited).find((row) => row.key === "MultiplierUpRate").inForce, "1.2");
  // No file: the plugin writes its default file at the game's start and reads it, quiet LogLevel too.
  assert.strictEqual(zephyrun.settings(null).find((row) => row.key === "LogLevel").inForce, "1");
  console.log("page module calls hold");
}).catch((error) => {
  console.error(error);
  process.exit(1);
});
