import { PreloadLogo } from "@/components/site/PreloadLogo";

export default function DownloadPage() {
  return (
    <main>
      <PreloadLogo />
      Nakhlora AI
    </main>
  );
}
