// Copies the icons the views use from the pinned npm packages into src/ui/base/icons/, with the
// packages' licences, and removes icons no longer listed. Run through scripts/icons/regenerate.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.join(here, 'node_modules');
const target = path.resolve(here, '../../src/ui/base/icons');

const sets = {
  lucide: (name) => path.join(modules, 'lucide-static/icons', `${name}.svg`),
  'tabler-filled': (name) => path.join(modules, '@tabler/icons/icons/filled', `${name}.svg`),
};
const brand = (slug) => path.join(modules, 'simple-icons/icons', `${slug}.svg`);

function rows(file) {
  return fs.readFileSync(path.join(here, file), 'utf8').split('\n')
    .filter((line) => line.trim() !== '' && !line.startsWith('#'))
    .map((line) => line.split('\t'));
}

function fresh(folder) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
}

let failed = false;
function copy(from, to) {
  if (!fs.existsSync(from)) {
    console.error(`missing: ${from}`);
    failed = true;
    return;
  }
  // Comments and the licence banner stay in LICENSES/; the pictures keep only their markup.
  const svg = fs.readFileSync(from, 'utf8').replace(/<!--[\s\S]*?-->\s*/g, '').trim() + '\n';
  fs.writeFileSync(to, svg);
}

const symbols = path.join(target, 'symbols');
const logos = path.join(target, 'logos');
const licences = path.join(target, 'LICENSES');
fresh(symbols);
fresh(logos);
fresh(licences);

for (const [symbol, set, icon] of rows('symbols.tsv')) {
  if (!sets[set]) {
    console.error(`unknown set ${set} for ${symbol}`);
    failed = true;
    continue;
  }
  copy(sets[set](icon), path.join(symbols, `${symbol}.svg`));
}
for (const [asset, slug] of rows('logos.tsv')) {
  if (slug !== '-') {
    copy(brand(slug), path.join(logos, `${asset}.svg`));
  }
}
copy(path.join(here, 'torvik-glyph.svg'), path.join(logos, 'torvik-glyph.svg'));

fs.copyFileSync(path.join(modules, 'lucide-static/LICENSE'), path.join(licences, 'lucide-static-ISC.txt'));
fs.copyFileSync(path.join(modules, '@tabler/icons/LICENSE'), path.join(licences, 'tabler-icons-MIT.txt'));
fs.copyFileSync(path.join(modules, 'simple-icons/LICENSE.md'), path.join(licences, 'simple-icons-CC0.md'));
fs.copyFileSync(path.join(modules, 'simple-icons/DISCLAIMER.md'), path.join(licences, 'simple-icons-DISCLAIMER.md'));

if (failed) {
  process.exit(1);
}
console.log(`icons written to ${target}`);
